#pragma once

#include <string>
#include <string_view>

namespace tidemark::test {

// A fresh directory under the system's temporary directory, removed with everything in it at the
// end of the test.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();

    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + "/" + std::string(name); }

    void write(std::string_view name, std::string_view bytes) const;
    // The whole content of a file; empty when it does not exist.
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;
    void makeDirectory(std::string_view name) const;

private:
    std::string m_path;
};

} // namespace tidemark::test
