// The program's exception classes. Every failure is an exception derived from Exception;
// the user interface shows an uncaught one's message in its error box and goes on.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

#define VELDRIN_EXCEPTION(Name, Base)                                \
    class Name : public Base {                                       \
    public:                                                          \
        explicit Name(const std::string& message) : Base(message) {} \
    }

VELDRIN_EXCEPTION(ERegistryException, Exception);  // registry open/read/write failures
VELDRIN_EXCEPTION(EConvertError, Exception);       // text that is not a number
VELDRIN_EXCEPTION(EInOutError, Exception);         // operating-system file I/O failures
VELDRIN_EXCEPTION(EStreamError, Exception);        // stream read/write/seek failures
VELDRIN_EXCEPTION(EFOpenError, EStreamError);      // a file that cannot be opened
VELDRIN_EXCEPTION(EFCreateError, EStreamError);    // a file that cannot be created
VELDRIN_EXCEPTION(EAssertionFailed, Exception);    // an internal consistency check failed
VELDRIN_EXCEPTION(EUserCanceled, Exception);       // an event handler asked to stop
VELDRIN_EXCEPTION(EListError, Exception);          // list misuse ("Duplicate Object index")
VELDRIN_EXCEPTION(EIncompleteZip, Exception);      // "Incomplete Zip File"
VELDRIN_EXCEPTION(EZipFormatError, Exception);     // an archive the zip code cannot handle safely
VELDRIN_EXCEPTION(EProcessError, Exception);  // a child process failure other than "not started"
