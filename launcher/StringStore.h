// StringStore: the launcher's localized texts from the UTF-16 tables "Text0.txt" to "Text63.txt".
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class StringStore {
public:
    static constexpr int MAX_FILES = 64;
    static constexpr int MAX_TAG = 31;
    static constexpr size_t MAX_FILE_BYTES = 8u << 20;

    // Loads "<folder>/Text<n>.txt" for n = 0..63; missing files are skipped, and so are files that
    // cannot be read (not regular files, larger than MAX_FILE_BYTES) with a warning.
    explicit StringStore(const std::string& folder);

    // The text of a tag (case ignored): higher-numbered tables win, and within a table the first
    // definition. A tag that no table has gives "MISSING_" and the tag as written.
    std::u16string GetString(const char* tag) const;
    std::string GetStringUtf8(const char* tag) const;

private:
    struct Entry {
        char tag[MAX_TAG + 1];
        std::u16string text;
    };
    struct File {
        std::string name;
        std::vector<Entry> entries;
    };
    void Load(const std::string& name);

    std::vector<File> mFiles;
};

// The process-wide store that the dialog reads its texts from; null while there is none.
extern StringStore* gStringStore;

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
