// How the data-access layer words a failure: a message without trailing blanks, line breaks or
// full stops, a file named in quotes, and the DataError that carries such a message.
#pragma once

#include <cstdint>
#include <string>

// A message as the layer reports it: trailing blanks, line breaks and full stops removed.
std::string LayerMessage(std::string text);
// A size as the layer's messages give it, in megabytes (of 2^20 bytes): "215 MB", with one
// decimal under 10 MB ("0.3 MB").
std::string Megabytes(std::uint64_t bytes);
// A file as the layer's messages name it: 'path'.
std::string QuotedPath(const std::string& path);
// Throws DataError with LayerMessage(message).
[[noreturn]] void ThrowLayerError(const std::string& message);
