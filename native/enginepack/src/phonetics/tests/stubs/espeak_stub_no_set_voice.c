/* An eSpeak NG look-alike that lacks espeak_SetVoiceByName. */
int espeak_Initialize(int output, int buflength, const char* path, int options) {
    (void)output;
    (void)buflength;
    (void)path;
    (void)options;
    return 22050;
}
