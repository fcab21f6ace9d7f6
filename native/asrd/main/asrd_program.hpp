#pragma once
// asrd's command line: "--daemon [variant]" or "<wav-path> [variant] [language]".

namespace tarvello::asrd {

// Runs the program and returns its exit status.
int runAsrd(int argc, char** argv);

int runDaemon(const char* variant);
int runOneShot(const char* audioPath, const char* variant, const char* languageCode);

}  // namespace tarvello::asrd
