// The one failure the data layer raises below its components: the layer's message (LayerMessage.h)
// and what kind of failure it is. Only the components (data/components/LayerErrors.h) turn it into
// the class library's exceptions and result codes, so that nothing under them knows those.
#pragma once

#include <stdexcept>
#include <string>

class DataError : public std::runtime_error {
public:
    enum class Kind {
        Failure,     // the engine, the file or the statement failed
        OutOfMemory, // the rows outgrew the memory cap, or the engine ran out of memory
        Stopped,     // the call was stopped (the program is ending, or another call runs): silent
    };

    explicit DataError(const std::string& message, Kind kind = Kind::Failure) : std::runtime_error(message), kind_(kind)
    {
    }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};
