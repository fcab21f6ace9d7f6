#include "main/daemon.hpp"

int main(int argc, char** argv) {
    return tarvello::phonemed::entryPoint(argc, argv);
}
