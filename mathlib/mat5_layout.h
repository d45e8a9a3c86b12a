#pragma once
// A check of a level-5 MAT file's layout before matio reads from it: matio trusts the byte
// counts it finds and, on a truncated file or a short data element, hands out memory it never
// filled.

namespace bmath {

// True when the file holds an uncompressed numeric array named `name` (the first one of that
// name) whose element lies inside the file and whose real part holds exactly as many bytes as
// its dimensions ask for. Files of either byte order are understood.
// When it does, *element and *element_bytes (if given) tell where the array's element, tag
// included, lies in the file.
bool mat5_array_intact(const char* path, const char* name, long long* element = nullptr,
                       long long* element_bytes = nullptr);

} // namespace bmath
