#include "main/asrd_program.hpp"

int main(int argc, char** argv) {
    return tarvello::asrd::runAsrd(argc, argv);
}
