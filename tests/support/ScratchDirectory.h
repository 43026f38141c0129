#pragma once

#include <string>
#include <string_view>

namespace tidemark {

// A fresh directory under the system's temporary directory, removed with all it holds when the
// object goes. Paths given to its operations are relative to it.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return m_path; }
    std::string pathOf(std::string_view relative) const;

    void writeFile(std::string_view relative, std::string_view bytes) const;
    std::string readFile(std::string_view relative) const;
    void makeDirectory(std::string_view relative) const;

private:
    std::string m_path;
};

} // namespace tidemark
