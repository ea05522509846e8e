#pragma once
// What a person reads when something fails: one sentence in their terms,
// decided from the error's kind and HTTP status, never from its text. The
// chain of messages, with ids, hosts and the transport's words, belongs in
// the log.

#include <string>
#include <string_view>

#include "tolvena/error.hpp"

namespace tolvena {

// The reason as a clause that can follow "Couldn't play ...: "; it starts
// in lower case unless it starts with a name ("SoundCloud ...").
std::string error_reason(const Error& error);

// The reason on its own, as a sentence: its first letter capitalised.
std::string error_sentence(const Error& error);

// "Couldn't `what`: `reason`", for messages that name what failed.
std::string couldnt(std::string_view what, const Error& error);

}  // namespace tolvena
