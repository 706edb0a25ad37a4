// SPDX-License-Identifier: MIT
// Replacing a file on Windows (run under Wine): the rename chosen, paths
// past the classic length, attributes kept, devices and read-only files,
// and a target another process holds open.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "script/atomic_file.h"
#include "script/file_primitives.h"
#include "script/wide_path.h"
#include "script/windows_rename.h"
#include "support/test_support.h"

namespace kronvar {
namespace {

using kronvar::testing::readFile;
using kronvar::testing::TempDir;
using kronvar::testing::writeFile;

// The fake is passed as a plain function, which cannot capture anything, so it shares these two
// variables with the test. The test empties the list and sets the answer before each row.
std::vector<int> classesTried;
DWORD answerToRenameEx = ERROR_INVALID_PARAMETER;

// It notes each class it is asked for and touches no file. Class 22 gets the answer chosen by the
// test, and any other class succeeds.
BOOL WINAPI fakeSetInformation(HANDLE, FILE_INFO_BY_HANDLE_CLASS which, LPVOID, DWORD) {
    classesTried.push_back(static_cast<int>(which));
    if (which == 22 && answerToRenameEx != ERROR_SUCCESS) {
        // The error must be set just before returning FALSE, since a Windows caller learns the
        // reason from GetLastError.
        SetLastError(answerToRenameEx);
        return FALSE;
    }
    return TRUE;
}

TEST(WindowsFile, ThePosixRenameIsTriedFirstAndTheClassicOneWhereItIsUnknown) {
    struct Row {
        DWORD answer;
        std::vector<int> tried;
        files::Outcome outcome;
    };
    // Only the two answers that mean the call is not supported lead to a second try with
    // FileRenameInfo. A sharing violation or denied access is reported as refused and a full disk
    // as failed, each after one try, because the classic rename would not cure them.
    const Row rows[] = {
        {ERROR_SUCCESS, {22}, files::Outcome::done},
        {ERROR_INVALID_PARAMETER, {22, FileRenameInfo}, files::Outcome::done},
        {ERROR_NOT_SUPPORTED, {22, FileRenameInfo}, files::Outcome::done},
        {ERROR_SHARING_VIOLATION, {22}, files::Outcome::refused},
        {ERROR_ACCESS_DENIED, {22}, files::Outcome::refused},
        {ERROR_DISK_FULL, {22}, files::Outcome::failed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answer);
        classesTried.clear();
        answerToRenameEx = r.answer;
        // A null handle will do here, because the fake ignores the handle it is given.
        EXPECT_EQ(files::windows::renameOpenFile(nullptr, L"\\\\?\\C:\\x.cmd", fakeSetInformation).outcome,
                  r.outcome);
        EXPECT_EQ(classesTried, r.tried);
    }
}

// Reparse data as FSCTL_GET_REPARSE_POINT gives it: the tag, the length,
// the names' offsets and lengths, a symbolic link's flags, the names.
std::vector<unsigned char> reparseData(ULONG tag, ULONG flags, const std::wstring& substitute,
                                       const std::wstring& print) {
    const bool link = tag == IO_REPARSE_TAG_SYMLINK;
    const auto bytes = [](const std::wstring& text) {
        return static_cast<USHORT>(text.size() * sizeof(wchar_t));
    };
    const USHORT header[4] = {0, bytes(substitute), bytes(substitute), bytes(print)};
    std::vector<unsigned char> data(8 + sizeof header + (link ? 4 : 0));
    std::memcpy(data.data(), &tag, sizeof tag);
    std::memcpy(data.data() + 8, header, sizeof header);
    if (link) std::memcpy(data.data() + 16, &flags, sizeof flags);
    for (const std::wstring* text : {&substitute, &print}) {
        const auto* at = reinterpret_cast<const unsigned char*>(text->data());
        data.insert(data.end(), at, at + bytes(*text));
    }
    return data;
}

// A link whose file does not exist yet is followed by reading it, which
// Wine cannot show: its data, made up here, must lead where the system's
// own resolution would.
TEST(WindowsFile, ALinksReparseDataLeadsWhereTheSystemWouldGo) {
    struct Row {
        ULONG tag, flags;
        std::wstring substitute, print;
        std::string link, target;  // empty: not followed
    };
    const std::vector<Row> rows{
        {IO_REPARSE_TAG_SYMLINK, 1, L"real.cmd", L"real.cmd", "C:\\d\\L.CMD", "C:\\d\\real.cmd"},
        {IO_REPARSE_TAG_SYMLINK, 1, L"..\\up.cmd", L"..\\up.cmd", "L.CMD", "..\\up.cmd"},
        {IO_REPARSE_TAG_SYMLINK, 0, L"\\??\\C:\\x\\n.cmd", L"C:\\x\\n.cmd", "C:\\d\\L.CMD", "C:\\x\\n.cmd"},
        {IO_REPARSE_TAG_SYMLINK, 0, L"\\??\\UNC\\srv\\share\\n.cmd", L"\\\\srv\\share\\n.cmd", "L.CMD",
         "\\\\srv\\share\\n.cmd"},
        {IO_REPARSE_TAG_MOUNT_POINT, 0, L"\\??\\D:\\t", L"D:\\t", "C:\\J", "D:\\t"},
        {IO_REPARSE_TAG_DEDUP, 0, L"\\??\\D:\\t", L"D:\\t", "C:\\J", ""},
        {IO_REPARSE_TAG_SYMLINK, 0, L"", L"", "C:\\J", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        const std::vector<unsigned char> data = reparseData(row.tag, row.flags, row.substitute, row.print);
        std::string target;
        EXPECT_EQ(files::windows::linkTarget(data.data(), data.size(), row.link, target),
                  !row.target.empty());
        EXPECT_EQ(target, row.target);
        if (!row.substitute.empty()) {  // cut short by a byte
            EXPECT_FALSE(files::windows::linkTarget(data.data(), data.size() - row.print.size() * 2 - 1,
                                                    row.link, target));
        }
    }
}

TEST(WindowsFile, LongPathsTakeTheExtendedForm) {
    // With 290 letters the first path has 3 + 290 + 6 = 299 characters, past the classic limit of
    // 260.
    const std::wstring folder(290, L'd');
    EXPECT_EQ(extendedLength(L"C:\\" + folder + L"\\k.cmd"), L"\\\\?\\C:\\" + folder + L"\\k.cmd");
    // In a network path the two leading backslashes give way to the UNC prefix, so \\server
    // becomes \\?\UNC\server.
    EXPECT_EQ(extendedLength(L"\\\\server\\share\\" + folder + L"\\k.cmd"),
              L"\\\\?\\UNC\\server\\share\\" + folder + L"\\k.cmd");
    // A short path comes back unchanged, without the prefix.
    EXPECT_EQ(extendedLength(L"C:\\short\\k.cmd"), L"C:\\short\\k.cmd");
}

TEST(WindowsFile, HiddenAndSystemAttributesAreKept) {
    const TempDir dir;
    const std::string path = dir.file("S.CMD");
    writeFile(path, "old");
    const std::wstring wide = widen(path);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    AtomicFile file;
    ASSERT_TRUE(file.open(path));
    ASSERT_TRUE(file.commit("new"));
    EXPECT_EQ(readFile(path), "new");
    // The mask leaves out other bits, such as the archive attribute, which may be set on a written
    // file.
    EXPECT_EQ(GetFileAttributesW(wide.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);

    AtomicFile fresh;  // a new script is not hidden
    ASSERT_TRUE(fresh.open(dir.file("NEW.CMD")));
    ASSERT_TRUE(fresh.commit("new"));
    EXPECT_EQ(GetFileAttributesW(widen(dir.file("NEW.CMD")).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(dir.listing(), "NEW.CMD\nS.CMD\n");
}

TEST(WindowsFile, AReadOnlyFileIsRefusedAndNulIsWrittenDirectly) {
    const TempDir dir;
    const std::string path = dir.file("R.CMD");
    writeFile(path, "old");
    ASSERT_TRUE(SetFileAttributesW(widen(path).c_str(), FILE_ATTRIBUTE_READONLY));
    AtomicFile readOnly;
    // The refusal comes at the open, so a caller learns of it before handing over any text.
    EXPECT_FALSE(readOnly.open(path));
    EXPECT_EQ(readFile(path), "old");
    // The attribute comes off after the check, since DeleteFile refuses a read-only file.
    SetFileAttributesW(widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);

    AtomicFile nul;
    // NUL is a device that swallows what is written to it, so the commit succeeds and the
    // directory gains no file.
    ASSERT_TRUE(nul.open("NUL"));
    EXPECT_TRUE(nul.commit("nothing"));
    EXPECT_EQ(dir.listing(), "R.CMD\n");
}

// A file written in place is opened sharing reading alone; the check after
// the write must still find it at its name, and a file put at the name
// meanwhile must not pass for it.
TEST(WindowsFile, AFileWrittenInPlaceIsFoundAtItsNameAndAnotherIsNot) {
    const TempDir dir;
    const std::string path = dir.file("P.CMD");
    writeFile(path, "old");
    files::Folder folder;
    std::string name;
    files::Existing existing;
    ASSERT_TRUE(files::resolve(path, folder, name, existing).ok());
    EXPECT_EQ(folder.path + name, path);
    ASSERT_EQ(existing.kind, files::Kind::regular);
    files::Handle file;
    ASSERT_TRUE(files::openInPlace(folder, name, existing.identity, file).ok());
    EXPECT_TRUE(files::stillAt(folder, name, file));
    files::Handle second;
    EXPECT_EQ(files::openInPlace(folder, name, existing.identity, second).outcome, files::Outcome::busy)
        << "a second writer waits for the first";
    EXPECT_TRUE(files::close(file).ok());

    writeFile(dir.file("other"), "other");
    ASSERT_TRUE(
        MoveFileExW(widen(dir.file("other")).c_str(), widen(path).c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(files::openInPlace(folder, name, existing.identity, file).error.reason,
              files::Reason::changedWhileChecked);
    EXPECT_FALSE(file.open());
}

// Another process holding the target open, with or without delete sharing,
// for a moment or for seconds: the replacement waits for it, and never
// writes the file in place.
TEST(WindowsFile, AnOpenHandleOnTheTargetIsWaitedFor) {
    for (const bool deleteSharing : {false, true}) {
        for (const int holdMilliseconds : {300, 4000}) {
            SCOPED_TRACE(std::to_string(holdMilliseconds) + (deleteSharing ? " ms, delete sharing" : " ms"));
            const TempDir dir;
            const std::string path = dir.file("H.CMD");
            writeFile(path, "old");
            // Without FILE_SHARE_DELETE, Windows refuses to replace the file until the handle is
            // closed. With it, the older handle may stay open during a rename, if the file system
            // supports that.
            const DWORD sharing =
                FILE_SHARE_READ | FILE_SHARE_WRITE | (deleteSharing ? FILE_SHARE_DELETE : 0);
            const HANDLE held = CreateFileW(widen(path).c_str(), GENERIC_READ, sharing, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            // The handle is closed from a second thread because the open or the commit may block
            // this one while it waits.
            std::thread release([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMilliseconds));
                CloseHandle(held);
            });
            AtomicFile file;
            const bool opened = file.open(path);
            // The commit is tried only after a successful open, so a failure in either step makes
            // this false.
            const bool committed = opened && file.commit("new");
            // The join comes before the checks, so the handle is closed by then and the thread is
            // not destroyed while it can still be joined, which would end the program.
            release.join();
            EXPECT_TRUE(committed);
            // Even if the wait gave up, the file must hold the old text whole and never a mixture.
            EXPECT_EQ(readFile(path), committed ? "new" : "old");
            EXPECT_EQ(dir.listing(), "H.CMD\n");
        }
    }
}

// A live run's new file is what no other run may take for a leftover: it
// is open without delete sharing, so that neither another run's look for
// leftovers nor any other process deletes it before its rename.
TEST(WindowsFile, ALiveRunsNewFileCannotBeDeletedByAnother) {
    const TempDir dir;
    const std::string path = dir.file("A.CMD");
    AtomicFile live;
    ASSERT_TRUE(live.open(path));
    std::string made;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        made = entry.path().filename().string();
    ASSERT_EQ(made.rfind(".kronvar-", 0), 0u) << dir.listing();
    const HANDLE other = CreateFileW(widen(dir.file(made)).c_str(), DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    files::Folder folder{{}, dir.path().string() + "\\"};
    files::removeIfLeftover(folder, made);  // as another run's look would
    EXPECT_EQ(dir.listing(), made + "\n");
    ASSERT_TRUE(live.commit("live"));
    EXPECT_EQ(readFile(path), "live");
    EXPECT_EQ(dir.listing(), "A.CMD\n");
}

}  // namespace
}  // namespace kronvar
