// The exception classes of the program and its class library. Failures are exceptions; each
// remembers its class name and the code address that raised it, which the run time's fatal box
// reports relative to the module that holds it.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }
    // The class name as the error boxes name it ("Exception", "EOleException", ...).
    virtual const char* ClassName() const { return "Exception"; }
    // Address in the code that constructed the exception (the raising code).
    void* ExceptAddr() const { return addr_; }

private:
    std::string message_;
    void* addr_;
};

#define GL_DECLARE_EXCEPTION(Name, Base)                         \
    class Name : public Base {                                   \
    public:                                                      \
        using Base::Base;                                        \
        const char* ClassName() const override { return #Name; } \
    }

// The silent exception: never shown to the user.
GL_DECLARE_EXCEPTION(EAbort, Exception);
// A failing call of the data-access layer; the message is the layer's error description.
GL_DECLARE_EXCEPTION(EOleException, Exception);
// A COM-level failure (the apartment missing, an object that cannot be created).
GL_DECLARE_EXCEPTION(EOleSysError, Exception);
GL_DECLARE_EXCEPTION(EVariantError, Exception);
GL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
GL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
GL_DECLARE_EXCEPTION(EInvalidOperation, Exception);
GL_DECLARE_EXCEPTION(EDatabaseError, Exception);
GL_DECLARE_EXCEPTION(EReadError, Exception);

// The error boxes' text rule: a full stop is appended when the message is not empty and the code
// of its last character is above that of the full stop (46).
std::string AddFullStop(const std::string& message);
