#pragma once

#include <filesystem>
#include <string>

namespace tidemark {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // The whole content of a file in it; empty when it does not exist.
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path m_path;
};

} // namespace tidemark
