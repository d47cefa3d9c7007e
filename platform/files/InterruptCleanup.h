#pragma once

// Temporary files that must not outlive the program when it is ended by SIGINT or
// SIGTERM (a rewrite's new content beside its target can be hundreds of megabytes). When
// either signal would end the program (its action is the default one), the registered
// files are removed first and the program then ends by the signal as it would have. A
// program that handles the signal itself (a command line that stops at the next safe
// point) keeps its handler, and the files go the usual way; an ignored signal stays
// ignored. Works from any thread.

namespace txt::platform {

/// Registers a file to remove on SIGINT or SIGTERM; gives its slot, or -1 when every slot
/// is taken or the path is too long (the file then stays unguarded).
int RemoveOnInterrupt(const char* path);
/// Ends the registration of a slot given by RemoveOnInterrupt.
void KeepOnInterrupt(int slot);

}  // namespace txt::platform
