#include "app/core/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "app/download/FetchTrace.h"
#include "app/download/UpdateClient.h"
#include "app/forms/MainForm.h"
#include "app/forms/SplashForm.h"
#include "tests/app/support/AppHarness.h"
#include "tests/support/ScopedEnvironment.h"

using namespace yeroup::app;
using namespace yeroup::test;

namespace {

const std::string kCatalogue = "[A]\r\n1.0=x\r\n";
const std::string kFirmware = "FIRMWARE-IMAGE-" + std::string(4000, 'f');

// $YEROUP_TRACE for one test.
class TraceSetting : public ScopedEnvironment {
public:
    explicit TraceSetting(const char* value) : ScopedEnvironment("YEROUP_TRACE", value) {}
};

// A package of stored entries made with Info-ZIP's zip, firmware.sb first.
std::string Package() {
    ScratchFolder stage;
    WriteFile(stage.Path() / "firmware.sb", kFirmware);
    WriteFile(stage.Path() / "stupdaterapp.exe", "#!/bin/sh\nexit 0\n");
    const std::string command =
        "cd '" + stage.Path().string() + "' && zip -q -X -0 package.zip firmware.sb stupdaterapp.exe";
    if (std::system(command.c_str()) != 0) return {};
    return ReadFile(stage.Path() / "package.zip");
}

// The workflow through the windows with the trace the environment asks for: the catalogue fetch of the start-up
// check, the firmware page (missing on the host), the package download, an upgrade that starts the updater, and
// one more from the package damaged on disk, whose failure box is answered Abort.
void RunWorkflow(AppHarness& h) {
    h.services.Trace = TTrace::FromEnvironment(h.exe.Slash());
    h.ServeCatalogue(kCatalogue);
    const std::string package = Package();
    ASSERT_FALSE(package.empty());
    h.ServePackage("A", "1.0", package);
    h.MakeSplash()->FormAc();
    TForm2& form = h.MakeMain();
    form.Button1->click();
    form.Button2->click();
    ASSERT_EQ(h.processes.started.size(), 1u);

    const std::string stored = h.services.Files.PackageFile("A", "1.0");
    std::string bytes = ReadFile(stored);
    bytes[bytes.find("FIRMWARE-IMAGE-") + 20] ^= 0x01;
    WriteFile(stored, bytes);
    h.boxes.answers = {IDABORT};
    form.Button2->click();
}

bool TraceFilesIn(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(TTrace::kFileName, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(Trace, OffUnlessTheSettingIsOneAndThenNothingIsWritten) {
    for (const char* value : {"0", "", "yes", "1 "}) {
        TraceSetting setting(value);
        EXPECT_FALSE(TTrace::FromEnvironment("/tmp").On()) << value;
    }
    TraceSetting unset(nullptr);
    AppHarness h;
    RunWorkflow(h);
    EXPECT_FALSE(h.services.Trace.On());
    EXPECT_FALSE(TraceFilesIn(h.exe.Path()));
}

TEST(Trace, OnTellsEachFetchEntryStartAndErrorInItsOwnTimestampedLine) {
    TraceSetting on("1");
    AppHarness h;
    RunWorkflow(h);
    ASSERT_EQ(h.services.Trace.File(), h.exe / TTrace::kFileName);
    std::istringstream text(ReadFile(h.services.Trace.File()));
    std::vector<std::string> lines;
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (fetch|entry|upgrade|start|error) .*)");
    for (std::string line; std::getline(text, line);) {
        EXPECT_TRUE(std::regex_match(line, stamp)) << line;
        lines.push_back(line.substr(line.find(' ') + 1));
    }
    const std::string host = R"(http://127\.0\.0\.1:\d+/YEROMP3LiveUpdate)";
    const std::string size = std::to_string(Package().size());
    const std::string player = h.player.Path().string();
    // In this order, with the home page's own fetch (by the page view, in the background) anywhere between.
    const std::vector<std::string> expected{
        "fetch " + host + R"(/YEROMP3LiveUpdate\.ini status=200 announced=12 received=12 ok)",
        "fetch " + host + R"(/Firmware/A/A_1\.0\.asp status=404 announced=\S+ received=\d+ failed: .*404.*)",
        "fetch " + host + R"(/Firmware/A/A_1\.0\.zip status=200 announced=)" + size + " received=" + size + " ok",
        "entry firmware.sb extracted",
        "entry stupdaterapp.exe extracted",
        "upgrade done",
        "start " + player + R"(/stupdaterapp\.exe args="-s" folder=)" + player + " result=started",
        R"(entry firmware.sb failed: Archiver: Invalid size or check sum of file .* \(extraction stopped\))",
        "upgrade the package is damaged",
    };
    std::size_t at = 0;
    for (const std::string& pattern : expected) {
        const std::regex wanted(pattern);
        while (at < lines.size() && !std::regex_match(lines[at], wanted)) ++at;
        EXPECT_LT(at, lines.size()) << "no line " << pattern << " in order in\n" << ReadFile(h.services.Trace.File());
        if (at == lines.size()) break;
        ++at;
    }
}

TEST(Trace, FileIsMovedAsideOncePastItsBoundAndLinesAreCutAndKeptOnOneLine) {
    ScratchFolder folder;
    const TTrace trace(folder / "trace.log");
    trace.Line("error", "a\nb\tc\x7f" + std::string(kMaxTraceLineBytes, 'x'));
    const std::string first = ReadFile(folder / "trace.log");
    EXPECT_EQ(first.find('\n'), first.size() - 1);
    EXPECT_NE(first.find(" error a?b?c?xxx"), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 5), "x...\n");

    // Two moves aside: the older file is replaced, so the trace never takes more than two files' room.
    const std::string line(kMaxTraceLineBytes, 'y');
    for (std::int64_t written = 0; written < 2 * kMaxTraceFileBytes + 4096;
         written += static_cast<std::int64_t>(line.size()))
        trace.Line("fetch", line);
    const auto limit = static_cast<std::uintmax_t>(kMaxTraceFileBytes), bound = limit + 2 * kMaxTraceLineBytes;
    EXPECT_LT(std::filesystem::file_size(folder / "trace.log"), bound);
    EXPECT_GE(std::filesystem::file_size(folder / "trace.log.1"), limit);
    EXPECT_LT(std::filesystem::file_size(folder / "trace.log.1"), bound);
    EXPECT_EQ(ReadFile(folder / "trace.log.1").find(" error "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "trace.log.2"));

    // A trace that cannot be written leaves the program as it was.
    const TTrace nowhere(folder / "missing/trace.log");
    nowhere.Line("error", "dropped");
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

// Every line is UTF-8: the catalogue's names in a URL (code page 936) are converted, bytes that start no UTF-8
// character become '?', and the cut of a long line never splits a character.
TEST(Trace, LinesAreUtf8Throughout) {
    ScratchFolder folder;
    const TTrace trace(folder / "trace.log");
    const std::string han = "\xE5\x90\x8D";  // 名 in UTF-8; "\xC3\xFB" in code page 936
    const std::string lastFits(kMaxTraceLineBytes - 1, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"UTF-8 stays " + han, "UTF-8 stays " + han},
        {"code page 936 \xC3\xFB", "code page 936 ??"},
        {"overlong \xC0\xAF, surrogate \xED\xA0\x80, cut \xE5\x90", "overlong ??, surrogate ???, cut ??"},
        {lastFits + han, lastFits + "..."},
    };
    for (const auto& [text, line] : cases) trace.Line("error", text);
    auto client = MakeFetchClient(false, "");
    TFetchTrace(trace, *client, "http://h/YEROMP3LiveUpdate/Firmware/\xC3\xFB/\xC3\xFB_1.zip", [] {
        return 0;
    }).Failed("cancelled");
    std::istringstream text(ReadFile(folder / "trace.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(line.find(' ') + 1));
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(lines[i], "error " + cases[i].second) << i;
    EXPECT_EQ(lines.back(), "fetch http://h/YEROMP3LiveUpdate/Firmware/" + han + "/" + han +
                                "_1.zip status=- announced=- received=0 failed: cancelled");
}

// The trace goes to support: no password of an address or a proxy setting reaches it, whichever line quotes it.
TEST(Trace, NoPasswordReachesAnyLine) {
    TraceSetting on("1");
    const ScopedEnvironment proxy("http_proxy", "http://alice:s3cret@127.0.0.1:99999");
    AppHarness h;
    h.services.Trace = TTrace::FromEnvironment(h.exe.Slash());
    h.ServeCatalogue(kCatalogue);
    h.MakeSplash()->FormAc();
    h.services.Trace.Fetch("http://bob:hunter2@update.test/x", 200, 1, 1, "");
    h.services.Trace.Line("error", "Redirect to \"https://carol:pa/ss@other.test/\" refused; socks5://dave:pw9@p:1");
    const std::string trace = ReadFile(h.services.Trace.File());
    for (const char* secret : {"s3cret", "hunter2", "pa/ss", "pw9"}) EXPECT_EQ(trace.find(secret), std::string::npos);
    EXPECT_NE(trace.find("The proxy setting \"http://alice:***@127.0.0.1:99999\" cannot be used"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("http://bob:***@update.test/x"), std::string::npos);
}
