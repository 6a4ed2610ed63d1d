/*
 * Uploads files to an FTP server through libcurl, keeping one logged-in connection over several
 * stores. Connect creates the handles and logs in, Store sends bytes under a name on that
 * connection, and Disconnect or the destructor ends it; a Store without a live connection is
 * refused. Login and store both go through Perform, which drives libcurl in short turns so that
 * the stop token is seen, and which sets `failure_` and `connected_`. The password is kept until
 * Close so that it can be masked in error texts.
 */
#include "upload/ftp_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace lumvik {

namespace {

// Longest wait in one poll, so that a stop is seen soon.
constexpr int kPollMs = 20;

// libcurl's global setup must come before its other calls, and call_once runs it a single time
// even when clients are made on several threads.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The bytes of one store and how far they have gone.
struct UploadSource {
    // Not owned: the caller's bytes must live until Store returns.
    std::span<const uint8_t> data;
    std::size_t offset = 0;
    ProgressSink* progress = nullptr;
    // -1 lets the first report through even when it is 0 bytes.
    curl_off_t reported = -1;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* source = static_cast<UploadSource*>(user);
    // At the end of the data this is 0, which tells libcurl that the upload is complete.
    const std::size_t n = std::min(size * count, source->data.size() - source->offset);
    std::memcpy(buffer, source->data.data() + source->offset, n);
    source->offset += n;
    return n;
}

int UploadProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    auto* source = static_cast<UploadSource*>(user);
    // libcurl calls this repeatedly, also when nothing has moved, so an unchanged position is not
    // passed on.
    if (source->progress && sent != source->reported) {
        source->reported = sent;
        source->progress->SetProgressPosition(sent);
    }
    return 0;
}

// The kind of failure a libcurl result stands for.
FtpFailure FtpFailureOf(CURLcode result)
{
    switch (result) {
    case CURLE_OK: return FtpFailure::None;
    case CURLE_COULDNT_CONNECT: return FtpFailure::CouldNotConnect;
    case CURLE_COULDNT_RESOLVE_HOST: return FtpFailure::HostNotFound;
    case CURLE_LOGIN_DENIED: return FtpFailure::LoginRefused;
    case CURLE_OPERATION_TIMEDOUT: return FtpFailure::TimedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return FtpFailure::ConnectionLost;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_DISK_FULL: return FtpFailure::Refused;
    // Perform sets this result itself when a stop is requested; the callbacks here do not abort.
    case CURLE_ABORTED_BY_CALLBACK: return FtpFailure::Stopped;
    default: return FtpFailure::Other;
    }
}

// The text of a failed transfer: libcurl's detail where it gave one, without
// line ends, and never the password.
std::string Message(const char* detail, CURLcode result, const std::string& password)
{
    std::string text = detail[0] ? std::string(detail) : std::string(curl_easy_strerror(result));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!password.empty()) {
        // The search goes on after the three stars just put in: with a password of "*" it would
        // otherwise find its own mask for ever.
        for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 3))
            text.replace(at, password.size(), "***");
    }
    return text;
}

}  // namespace

struct CurlFtpClient::Handles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // libcurl writes here for as long as the easy handle uses it, so it lives beside the handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

void WipeSecret(std::string& secret)
{
    // clear alone would only drop the length and leave the characters in the buffer.
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

CurlFtpClient::CurlFtpClient(std::stop_token stop) : stop_(std::move(stop)), curl_(std::make_unique<Handles>())
{
    GlobalInit();
}

CurlFtpClient::~CurlFtpClient() { Close(); }

bool CurlFtpClient::Connect(const FtpLogin& login, std::string& error)
{
    // A second Connect starts from nothing: the old connection, handles and password go first.
    Close();
    curl_->multi = curl_multi_init();
    curl_->easy = curl_easy_init();
    if (!curl_->multi || !curl_->easy) {
        Close();
        failure_ = FtpFailure::Other;
        error = "Cannot set up the FTP client";
        return false;
    }
    baseUrl_ = "ftp://" + login.host + ":" + std::to_string(login.port) + "/";
    password_ = login.password;

    CURL* h = curl_->easy;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_->errorBuffer);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_URL, baseUrl_.c_str());
    // Credentials go only through these two, never into the URL.
    curl_easy_setopt(h, CURLOPT_USERNAME, login.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, login.password.c_str());
    curl_easy_setopt(h, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    // An empty proxy keeps libcurl from taking one out of the environment variables.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(responseTimeout));
    // Less than 1 byte per second for `stallTimeout` seconds ends the transfer as timed out.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallTimeout));
    // Passive mode (no CURLOPT_FTPPORT), binary (no CURLOPT_TRANSFERTEXT), the
    // file named as it is in the login directory without any CWD.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // Log in and nothing else.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);

    const bool ok = Perform(error);
    // Close leaves `failure_` and `error` alone, so the caller still learns the reason.
    if (!ok)
        Close();
    return ok;
}

bool CurlFtpClient::Store(const std::string& name, std::span<const uint8_t> data, ProgressSink* progress,
                          std::string& error)
{
    // Without this check libcurl would quietly open a new connection and log in again.
    if (!curl_->easy || !connected_) {
        failure_ = FtpFailure::ConnectionLost;
        error = "Not connected to the FTP server";
        return false;
    }
    // Escaping keeps the name one path part: a space becomes %20 and a slash %2F.
    char* escaped = curl_easy_escape(curl_->easy, name.data(), static_cast<int>(name.size()));
    if (!escaped) {
        failure_ = FtpFailure::Other;
        error = "Cannot build the file's address";
        return false;
    }
    const std::string url = baseUrl_ + escaped;
    curl_free(escaped);

    UploadSource source{data, 0, progress, -1};
    CURL* h = curl_->easy;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_APPEND, 0L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, UploadProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &source);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    const bool ok = Perform(error);

    // `source` ends here: nothing may point at it any more.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    return ok;
}

bool CurlFtpClient::Disconnect(std::string& error)
{
    const bool wasConnected = connected_;
    Close();
    if (!wasConnected) {
        failure_ = FtpFailure::ConnectionLost;
        error = "The connection to the FTP server was already closed";
    }
    return wasConnected;
}

bool CurlFtpClient::Perform(std::string& error)
{
    CURLM* const multi = curl_->multi;
    CURL* const easy = curl_->easy;
    char* const errorBuffer = curl_->errorBuffer;
    // libcurl writes the buffer only on errors, so an older detail would otherwise be shown with
    // this result.
    errorBuffer[0] = '\0';
    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        failure_ = FtpFailure::Other;
        error = "Cannot start the FTP transfer";
        return false;
    }
    for (bool done = false; !done;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(multi, &running);
        // A multi error carries no transfer result; the code set here maps to Other, and the multi
        // interface's own text goes with it.
        if (mc != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            std::snprintf(errorBuffer, CURL_ERROR_SIZE, "%s", curl_multi_strerror(mc));
            break;
        }
        int queued = 0;
        // Results are read before the stop is looked at, so a transfer that has just finished
        // counts as finished.
        while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
                result = m->data.result;
                done = true;
            }
        }
        if (done)
            break;
        if (stop_.stop_requested()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            std::snprintf(errorBuffer, CURL_ERROR_SIZE, "%s", "The transfer was stopped");
            break;
        }
        // Returns early when a socket is ready, so the 20 ms bound the wait before the next look
        // at the stop token and do not pace the transfer.
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }

    // Whether the control connection survived; it is known only while the
    // handle is part of the multi handle that keeps the connection.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK)
        socket = CURL_SOCKET_BAD;
    connected_ = socket != CURL_SOCKET_BAD;
    // Only the easy handle leaves; a live connection stays in the multi handle's pool for the next
    // Perform.
    curl_multi_remove_handle(multi, easy);

    failure_ = FtpFailureOf(result);
    if (result != CURLE_OK) {
        error = Message(errorBuffer, result, password_);
        return false;
    }
    return true;
}

void CurlFtpClient::Close()
{
    // The multi handle holds the connection: cleaning it up sends QUIT.
    if (curl_->multi)
        curl_multi_cleanup(curl_->multi);
    if (curl_->easy)
        curl_easy_cleanup(curl_->easy);
    // With the pointers null, a further Close frees nothing twice.
    curl_->multi = nullptr;
    curl_->easy = nullptr;
    connected_ = false;
    WipeSecret(password_);
    baseUrl_.clear();
}

}  // namespace lumvik
