#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tidemark::test {

// A chain of nested directories inside a fresh temporary directory, deeper in all than the
// host's longest path, reached and removed through descriptors only (no path to it can be used).
class DeepDirectory {
public:
    DeepDirectory();
    ~DeepDirectory();

    DeepDirectory(const DeepDirectory&) = delete;
    DeepDirectory& operator=(const DeepDirectory&) = delete;

    // The innermost directory, open for reading.
    int fd() const { return m_levels.back(); }
    // The length its absolute path would have.
    std::size_t pathLength() const { return m_pathLength; }
    // The fresh temporary directory at the top, the name of every directory below it and how
    // many of them are nested.
    const std::string& topPath() const { return m_top; }
    const std::string& levelName() const { return m_name; }
    std::size_t depth() const { return m_levels.size() - 1; }

    void write(std::string_view name, std::string_view bytes) const;
    // The content of a file in the innermost directory; empty when it does not exist.
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;

private:
    std::string m_top;
    std::string m_name;
    std::vector<int> m_levels;
    std::size_t m_pathLength = 0;
};

} // namespace tidemark::test
