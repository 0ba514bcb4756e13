#ifndef VELMORA_GET_WORD_H_
#define VELMORA_GET_WORD_H_

#include <string>
#include <vector>

/// Splits `text` into its words: the maximal runs of characters other than
/// `delimiter`, in order. A run of delimiters separates like one, and no empty
/// word is ever produced. Every other character (tabs, carriage returns, NUL)
/// stays inside the words. A text that is empty or holds only delimiters gives
/// an empty list.
std::vector<std::string> get_word(std::string text, char delimiter);

#endif  // VELMORA_GET_WORD_H_
