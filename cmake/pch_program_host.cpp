// Builds the precompiled header that the Qt side's programs share; it does nothing itself.
int main() {
    return 0;
}
