// String building and comparison helpers shared across the program.
#pragma once

#include <string>

namespace qor {

// The text as a string; a null pointer gives the empty string.
std::string MakeString(const char* text);
// Appends n spaces (nothing for n <= 0); answers 1.
int AppendSpaces(std::string& text, int n);
// Inserts the character at min(position, length) (position <= 0: the front); nothing for the character 0.
void InsertCharAt(std::string& text, char character, int position);
// Removes [first, last) when 0 <= first < last <= length; any other range leaves the string unchanged.
void EraseStringRange(std::string& text, int first, int last);
// -1, 0 or 1: bytes compared as unsigned up to the shorter length, then the shorter string first.
int CompareStrings(const std::string& a, const std::string& b);
// -1, 0 or 1 over the first n characters: exactly when exact_case is nonzero, else ignoring ASCII letter
// case. A string that ends within the n characters orders before a longer one.
int CompareStringPrefix(const std::string& a, const std::string& b, int n, int exact_case);
// 1 when the text is not empty and does not start with one of "aeiouAEIOU"; picks the article of a name.
int StartsWithNonVowel(const std::string& text);

}  // namespace qor
