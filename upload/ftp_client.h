#pragma once
// The FTP client that takes the memory dump to the service server: one
// session from the login to the end, passive mode, binary transfers.
//
// FtpClient is what the dump operation sees; CurlFtpClient is the real one.
// Error texts are the client's own messages and never hold the password.

#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

#include "device/progress_sink.h"

namespace lumvik {

struct FtpLogin {
    std::string host;
    uint16_t port = 21;
    std::string user;
    std::string password;
};

// Overwrites a secret (a password once used) with zeros and empties it.
void WipeSecret(std::string& secret);

// What kind of failure a call of the client ended with, for a text a user
// understands (upload_failure.h); the client's own message stays the detail.
enum class FtpFailure {
    None,
    CouldNotConnect,  // no connection to the host and port (refused, unreachable)
    HostNotFound,     // the host name does not resolve
    LoginRefused,     // the server refused the user name or password
    TimedOut,         // the server did not answer in time
    ConnectionLost,   // the connection broke off
    Refused,          // the server refused the transfer or a command
    Stopped,          // the operation was asked to stop
    Other,
};

class FtpClient {
public:
    virtual ~FtpClient() = default;

    // Opens the control connection and logs in. False when that fails, with
    // the reason in `error`.
    virtual bool Connect(const FtpLogin& login, std::string& error) = 0;
    // Whether a logged-in connection is open.
    virtual bool Connected() const = 0;
    // Stores `data` as the file `name` in the login directory, replacing a
    // file of that name (never appending). `progress`, when given, follows
    // the bytes sent.
    virtual bool Store(const std::string& name, std::span<const uint8_t> data, ProgressSink* progress,
                       std::string& error) = 0;
    // Ends the session (QUIT) and closes the connection. False when there was
    // no open connection left to end.
    virtual bool Disconnect(std::string& error) = 0;
    // The kind of the last failed call's failure.
    virtual FtpFailure LastFailure() const { return FtpFailure::Other; }
};

// libcurl underneath, driven through its multi interface so that the
// login and the store share one connection and the stop token is looked at
// every few milliseconds while either waits: a stop ends the transfer under
// way, which then fails. IPv4 only, no proxy. The libcurl handles stay in
// the source file.
class CurlFtpClient : public FtpClient {
public:
    explicit CurlFtpClient(std::stop_token stop = {});
    ~CurlFtpClient() override;
    CurlFtpClient(const CurlFtpClient&) = delete;
    CurlFtpClient& operator=(const CurlFtpClient&) = delete;

    bool Connect(const FtpLogin& login, std::string& error) override;
    bool Connected() const override { return connected_; }
    bool Store(const std::string& name, std::span<const uint8_t> data, ProgressSink* progress,
               std::string& error) override;
    bool Disconnect(std::string& error) override;
    FtpFailure LastFailure() const override { return failure_; }

    // Time-outs (seconds): opening a connection, waiting for a server
    // reply, and a transfer that moves less than one byte per second.
    int connectTimeout = 15;
    int responseTimeout = 30;
    int stallTimeout = 30;

private:
    struct Handles;

    // Runs the transfer set up on the handle to its end or to a stop.
    bool Perform(std::string& error);
    // Drops the handles; a connection still open is ended with QUIT.
    void Close();

    std::stop_token stop_;
    std::unique_ptr<Handles> curl_;
    std::string baseUrl_;
    std::string password_;  // kept only to hold it out of error texts
    bool connected_ = false;
    FtpFailure failure_ = FtpFailure::None;
};

}  // namespace lumvik
