#pragma once

// The file services in one include: open files with their access and share modes (File.h),
// copying between them (CopyBytes.h), read-only mappings (FileMapping.h), which file a
// name stands for (FileIdentity.h), new contents put in a file's place whole
// (ReplacementFile.h, ReplacementBatch.h), and paths and folders (Paths.h).

#include "platform/files/CopyBytes.h"
#include "platform/files/File.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileMapping.h"
#include "platform/files/Paths.h"
#include "platform/files/ReplacementBatch.h"
#include "platform/files/ReplacementFile.h"
