// `cmake --install` into a fresh prefix: every file where a Debian desktop looks for it, and
// each passing the checks of the tools that read it.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "core/common/Constants.h"
#include "tests/package/Installed.h"

namespace txt::test {
namespace {

using InstallTest = InstalledTest;

// The values of one group's keys of a desktop entry ("Name", "Name[en]", ...).
std::map<std::string, std::string> DesktopEntryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    // Stays false until the main group begins and turns false again at the next header, so a Name
    // in another group can't overwrite the entry's own.
    bool inEntry = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // Splits at the first "=", so a value may hold more of them: "A=b=c" gives the key "A" and
        // the value "b=c".
        if (auto eq = line.find('='); inEntry && eq != std::string::npos) {
            keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return keys;
}

// `text` with each run of white space one space and the man page's "\-" a hyphen.
std::string OneLine(const std::string& text) {
    std::string line = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    return std::regex_replace(line, std::regex(R"(\s+)"), " ");
}

// One paragraph of a deb822 file: field name to value, a continued value's lines joined by
// '\n' with their leading space taken off and a lone "." an empty line.
using Paragraph = std::map<std::string, std::string>;

std::vector<Paragraph> ControlParagraphs(const std::string& text) {
    std::vector<Paragraph> paragraphs(1);
    std::string* value = nullptr;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (!paragraphs.back().empty()) {
                paragraphs.emplace_back();
            }
            value = nullptr;
        } else if (line[0] == ' ' || line[0] == '\t') {
            EXPECT_NE(value, nullptr) << "a continuation line with no field: " << line;
            if (value) {
                *value += "\n" + (line == " ." ? std::string() : line.substr(1));
            }
        } else {
            const auto colon = line.find(':');
            EXPECT_NE(colon, std::string::npos) << "no field: " << line;
            if (colon == std::string::npos) {
                continue;
            }
            const std::string name = line.substr(0, colon);
            EXPECT_FALSE(paragraphs.back().count(name)) << name << " twice";
            const auto start = line.find_first_not_of(' ', colon + 1);
            value = &paragraphs.back()[name];
            *value = start == std::string::npos ? "" : line.substr(start);
        }
    }
    if (paragraphs.back().empty()) {
        paragraphs.pop_back();
    }
    return paragraphs;
}

TEST_F(InstallTest, HoldsEveryFileWhereItBelongsAndNothingElse) {
    // Both lists are sorted, so one comparison catches a missing file as well as a stray one.
    EXPECT_EQ(FilesUnder(Prefix()), ExpectedInstalledFiles());
    for (const std::string& file : ExpectedInstalledFiles()) {
        SCOPED_TRACE(file);
        struct stat info {};
        ASSERT_EQ(::stat(Installed(file).c_str(), &info), 0);
        const bool program = file.rfind("bin/", 0) == 0;
        // The mask drops the file type and the set-id bits from st_mode: 0100755 becomes 0755.
        EXPECT_EQ(info.st_mode & 0777, program ? 0755u : 0644u);
    }
}

TEST_F(InstallTest, DesktopEntryIsValidAndStartsTheInstalledProgram) {
    TXT_SKIP_WITHOUT("desktop-file-validate", "desktop-file-utils");
    const std::string entry = Installed("share/applications/" TXT_APP_ID ".desktop");
    const ProgramOutcome validated = RunTool(dir, "desktop-file-validate", {entry});
    EXPECT_EQ(validated.status, 0);
    EXPECT_EQ(validated.out + validated.err, "") << "no error, warning or hint";

    auto keys = DesktopEntryKeys(ReadFile(entry));
    EXPECT_EQ(keys["Name"], "沐篱Txt分割器");
    EXPECT_FALSE(keys["Name[en]"].empty());
    EXPECT_FALSE(keys["GenericName"].empty());
    EXPECT_EQ(keys["Categories"], "Utility;TextTools;");
    // The program takes no file from its command line: the entry offers to open no file type,
    // and the line hands it none.
    EXPECT_EQ(keys.count("MimeType"), 0u);
    EXPECT_EQ(keys["Exec"], "txtsplitter");
    EXPECT_EQ(::access(Installed("bin/" + keys["Exec"]).c_str(), X_OK), 0);
    EXPECT_EQ(keys["Icon"], TXT_APP_ID);
}

TEST_F(InstallTest, MetainfoIsValidForTheInstalledTree) {
    TXT_SKIP_WITHOUT("appstreamcli", "appstream");
    const std::string metainfo = Installed("share/metainfo/" TXT_APP_ID ".metainfo.xml");
    // With --no-net the result doesn't depend on a connection or on remote servers.
    const ProgramOutcome file =
        RunTool(dir, "appstreamcli", {"validate", "--no-net", "--pedantic", metainfo});
    EXPECT_EQ(file.status, 0) << file.out << file.err;
    // The tree check also finds the desktop entry the metainfo launches and its icon.
    const ProgramOutcome tree =
        RunTool(dir, "appstreamcli", {"validate-tree", "--no-net", Prefix()});
    EXPECT_EQ(tree.status, 0) << tree.out << tree.err;
}

TEST_F(InstallTest, MetainfoPointsOnlyAtTheMakersAddressesAndTheTreesScreenshots) {
    const std::string text = ReadFile(Installed("share/metainfo/" TXT_APP_ID ".metainfo.xml"));
    const std::string home = HomePageAddress;
    // Ends at a blank, a quote or "<", so it finds an address in an attribute as well as in the
    // text of an element.
    const std::regex address(R"(https?://[^<"\s]+)");
    const std::regex image(R"(<image[^>]*>([^<]*)</image>)");
    int addresses = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), address), end; it != end; ++it) {
        SCOPED_TRACE(it->str());
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(it->str().rfind(home, 0), 0u) << "an address of someone else's";
        ++addresses;
    }
    std::set<std::string> screenshots;
    for (std::sregex_iterator it(text.begin(), text.end(), image), end; it != end; ++it) {
        const std::string url = (*it)[1];
        // Keeps what follows the last slash. With no slash, npos + 1 wraps to 0 and the whole text
        // is the name.
        const std::string name = url.substr(url.rfind('/') + 1);
        SCOPED_TRACE(url);
        // The picture is looked up by name in the docs folder of the source tree; nothing is
        // downloaded.
        EXPECT_EQ(::access((std::string(TXT_SOURCE_DIR) + "/docs/" + name).c_str(), R_OK), 0)
            << "a screenshot the tree does not hold";
        screenshots.insert(name);
    }
    // Guards against an address pattern that matches nothing, which would let the loop above pass
    // without a check.
    EXPECT_GE(addresses, 2) << "the home page and the screenshots";
    EXPECT_TRUE(screenshots.count("main-window.png"));
}

// What the desktop entry, the metainfo and the man page tell of the program: every encoding
// it converts between, not GBK alone.
TEST_F(InstallTest, DescriptionsNameEveryEncodingTheProgramConvertsBetween) {
    TXT_SKIP_WITHOUT("gzip", "gzip");
    const ProgramOutcome man =
        RunTool(dir, "gzip", {"-dc", Installed("share/man/man1/txtsplitter.1.gz")});
    ASSERT_EQ(man.status, 0) << man.err;
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"metainfo", ReadFile(Installed("share/metainfo/" TXT_APP_ID ".metainfo.xml"))},
        {"man txtsplitter", man.out},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = OneLine(c.text);
        for (const char* encoding : {"GBK", "GB18030", "Big5", "UTF-8", "UTF-16"}) {
            EXPECT_NE(text.find(encoding), std::string::npos) << encoding << " in " << text;
        }
        EXPECT_EQ(text.find("files to GBK"), std::string::npos) << text;
    }
    EXPECT_EQ(ReadFile(Installed("share/metainfo/" TXT_APP_ID ".metainfo.xml")).find("mediatype"),
              std::string::npos)
        << "the program opens no file it is handed";
}

// The copyright file in Debian's machine-readable format: a header naming the program, a
// Files paragraph for all of it, and the text of every licence it names.
TEST_F(InstallTest, CopyrightFileIsMachineReadable) {
    const std::vector<Paragraph> paragraphs =
        ControlParagraphs(ReadFile(Installed("share/doc/txtsplitter/copyright")));
    ASSERT_GE(paragraphs.size(), 2u);
    const Paragraph& header = paragraphs[0];
    EXPECT_EQ(header.at("Format").rfind("https://www.debian.org/doc/packaging-manuals/"
                                        "copyright-format/1.0/",
                                        0),
              0u);
    EXPECT_EQ(header.at("Upstream-Name"), "txtsplitter");
    std::set<std::string> named;
    std::set<std::string> texts;
    bool all = false;
    for (const Paragraph& p : paragraphs) {
        const auto license = p.find("License");
        if (p.count("Files")) {
            all = all || p.at("Files") == "*";
            EXPECT_FALSE(p.at("Copyright").empty());
            ASSERT_NE(license, p.end());
        }
        if (license == p.end()) {
            continue;
        }
        const auto eol = license->second.find('\n');
        const std::string name = license->second.substr(0, eol);
        EXPECT_FALSE(name.empty());
        named.insert(name);
        if (eol != std::string::npos && eol + 1 < license->second.size()) {
            texts.insert(name);
        }
    }
    EXPECT_TRUE(all) << "a Files: * paragraph";
    EXPECT_EQ(named, texts) << "every licence named has its text";
}

// The PNG files are the drawing at their folder's size; the scalable one is the same picture.
TEST_F(InstallTest, IconsAreOnePictureAtEverySize) {
    // Has to happen before QGuiApplication is constructed, since that loads the platform plugin.
    // The offscreen one needs no display; a platform already chosen in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt keeps referring to argc and argv, so they are declared before the application and outlive
    // it.
    int argc = 1;
    char name[] = "package_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    const std::string icons = Installed("share/icons/hicolor/");
    QSvgRenderer scalable(QString::fromStdString(icons + "scalable/apps/" TXT_APP_ID ".svg"));
    ASSERT_TRUE(scalable.isValid());
    // The same sizes as in ExpectedInstalledFiles(): a new icon size has to be added in both
    // places.
    for (int size : {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512}) {
        SCOPED_TRACE(size);
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        QImage png(QString::fromStdString(icons + folder + "/apps/" TXT_APP_ID ".png"));
        // An image that failed to load has size 0x0, so a missing or broken PNG stops here, before
        // its pixels are read.
        ASSERT_EQ(png.size(), QSize(size, size));
        // Brings both images to the same format with colours not multiplied by alpha, so the
        // channels can be compared directly.
        png = png.convertToFormat(QImage::Format_ARGB32);

        QImage drawn(size, size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the drawing leaves some uncovered.
        drawn.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels of drawn are read.
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            scalable.render(&painter, QRectF(0, 0, size, size));
        }
        // Antialiasing differs a little between the two paint engines; the shapes may not.
        long long difference = 0;
        int opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = png.pixel(x, y);
                const QRgb b = drawn.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
                opaque += qAlpha(a) == 255;
            }
        }
        // Two blank images would agree perfectly, so the drawing must also cover something. At
        // size 16 the bound is 256 / 3 = 85, so at least 86 pixels have to be fully opaque.
        EXPECT_GT(opaque, size * size / 3) << "the pages fill much of the square";
        // Divides by the number of channel values: at size 16 that is 16 * 16 * 4 = 1024, so the
        // summed difference has to stay below 4096.
        EXPECT_LT(double(difference) / (size * size * 4), 4.0) << "mean difference per channel";
    }
}

// man-db renders each page without a warning from groff.
TEST_F(InstallTest, ManPagesRenderCleanly) {
    TXT_SKIP_WITHOUT("man", "man-db");
    for (const char* page : {"txtsplitter.1.gz", "txtsplitter-cli.1.gz"}) {
        SCOPED_TRACE(page);
        const ProgramOutcome shown =
            RunTool(dir, "env",
                    {"LC_ALL=C.UTF-8", "MANWIDTH=80", "man", "--warnings", "-E", "UTF-8", "-l",
                     Installed(std::string("share/man/man1/") + page)});
        EXPECT_EQ(shown.status, 0);
        // Warnings go to the error stream and need not change the exit status, so both are
        // checked.
        EXPECT_EQ(shown.err, "");
        EXPECT_NE(shown.out.find("NAME"), std::string::npos);
    }
}

}  // namespace
}  // namespace txt::test
