#pragma once

// Zip archives for the tests, written with libzip: the names' bytes exactly as given, the
// UTF-8 flag only where asked, and the attributes of the system named (an archiver on
// Windows writes DOS ones).

#include <string>
#include <vector>

namespace txt::test {

struct ZipMember {
    std::string name;  ///< bytes as stored
    std::string bytes;
    bool utf8Flag = false;
    enum { Dos, UnixFile, UnixLink } kind = Dos;
};

/// Writes the archive at `path` (fails the test when it cannot).
void MakeZip(const std::string& path, const std::vector<ZipMember>& members);

}  // namespace txt::test
