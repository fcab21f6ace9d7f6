#pragma once
// How the host process ends once its own objects are gone.
namespace tarvello::host {

// Flushes the standard streams and ends the process with `status`, without running the
// static destructors of the libraries it links. Qt Multimedia 6.4 tears its PulseAudio
// connection down there: it disconnects the context from this thread while the main loop's
// thread still runs, without that loop's lock, and libpulse aborts now and then on the
// corrupted loop. Everything of the host's own must already be destroyed (window,
// plug-ins, application object): none of it may still use a sound stream.
[[noreturn]] void endHostProcess(int status);

}  // namespace tarvello::host
