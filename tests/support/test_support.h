// SPDX-License-Identifier: MIT
// Helpers shared by the tests: fixed instants, files and scratch directories.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kronvar::testing {

// A complete broken-down time record, weekday and day of year included, as
// localtime would fill it.
inline std::tm instant(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / month / day};
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = static_cast<int>(weekday{date}.c_encoding());
    t.tm_yday = static_cast<int>((date - sys_days{std::chrono::year{year} / 1 / 1}).count());
    return t;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh empty directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("kronvar-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // `absolute` ("/dev/full") as a path relative to this directory, since
    // an argument that begins with "/" is an option.
    std::string fromHere(const std::string& absolute) const {
        std::string up;
        const std::filesystem::path below = path_.relative_path();
        for (auto part = below.begin(); part != below.end(); ++part) up += "../";
        return up + absolute.substr(1);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The names of the directory's entries, sorted, hidden ones included.
    std::string listing() const { return listingOf(path_); }
    static std::string listingOf(const std::filesystem::path& directory) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& n : names) joined += n + "\n";
        return joined;
    }

private:
    std::filesystem::path path_;
};

}  // namespace kronvar::testing
