/*
 * Queues each given member in a libzip handle with its name encoding and host attributes, then
 * writes the whole archive to disk when the handle is closed.
 */
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>
#include <zip.h>

namespace txt::test {

void MakeZip(const std::string& path, const std::vector<ZipMember>& members) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const ZipMember& member : members) {
        // The 0 leaves the buffer with the caller: libzip reads the bytes only in zip_close, so
        // `members` must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(zip, member.bytes.data(), member.bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index =
            zip_file_add(zip, member.name.c_str(), source,
                         member.utf8Flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437);
        ASSERT_GE(index, 0) << zip_strerror(zip);
        const auto at = static_cast<zip_uint64_t>(index);
        switch (member.kind) {
            case ZipMember::Dos:
                zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_DOS, 0x20);
                break;
            case ZipMember::UnixFile:
                // The Unix mode sits in the upper 16 bits; 0120777 below marks a symbolic link,
                // whose target is the member's bytes.
                zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, 0100644u << 16);
                break;
            case ZipMember::UnixLink:
                zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
                break;
        }
    }
    ASSERT_EQ(zip_close(zip), 0);
}

}  // namespace txt::test
