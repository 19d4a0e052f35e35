// Fuzz target: the launcher's tag-file reader and its lookups, strict and lenient.
#include "launcher/ParserFile.h"
#include "tests/launcher/fuzz/FuzzSupport.h"

// Feeds arbitrary bytes to ParserFile as a whole file and then runs typed lookups on what it
// parsed. Preparation runs once before the first input and makes fatal errors throw, so a rejected
// input ends only its own pass.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LauncherFuzz::Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool lenient : {false, true}) {
        try {
            ParserFile file("fuzz.txt", text, lenient);
            // Index -1 stands for the default chunk, which is therefore searched even when the
            // file has no others.
            for (int i = -1; i < file.GetChunkCount(); ++i) {
                ParserChunk* chunk = i < 0 ? file.GetDefaultChunk() : file.GetChunk(i);
                bool flag = false;
                int number = 0;
                unsigned hex = 0;
                std::string value;
                chunk->FindBool("DEF", flag);
                chunk->FindInt("OK_X", number);
                chunk->FindHex("FONTCOLOUR", hex);
                // Repeated calls step through the matches, so the loop ends only once FindString
                // returns false.
                while (chunk->FindString("FOLDER", value)) {
                }
            }
        } catch (const LauncherFuzz::Fatal&) {
        }
    }
    return 0;
}
