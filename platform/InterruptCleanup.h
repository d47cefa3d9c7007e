#pragma once

// Temporary files that must not outlive the program when it is ended by SIGINT or
// SIGTERM (a rewrite's new content beside its target can be hundreds of megabytes). On
// either signal the registered files are removed, and the signal then has the effect it
// had before: the handler that was installed before is called, or the program ends by the
// signal. A signal that was ignored stays ignored. Works from any thread.

namespace txt::platform {

/// Registers a file to remove on SIGINT or SIGTERM; gives its slot, or -1 when every slot
/// is taken or the path is too long (the file then stays unguarded).
int RemoveOnInterrupt(const char* path);
/// Ends the registration of a slot given by RemoveOnInterrupt.
void KeepOnInterrupt(int slot);

}  // namespace txt::platform
