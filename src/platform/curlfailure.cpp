/*
 * Turns a failed libcurl transfer into text for the user: a headline picked from the error code
 * and the peer, and a detail line in libcurl's own words. Codes the user can act on get words of
 * their own, some for one peer only; every other code falls through to a general headline for that
 * peer.
 */
#include "platform/curlfailure.h"

#include "platform/httppostclient.h"

QString curlFailureHeadline(CURLcode rc, CurlPeer peer) {
    const bool mail = peer == CurlPeer::MailServer;
    // A code with words for one peer only breaks out for the other peer and gets the general
    // headline at the end, e.g. CURLE_LOGIN_DENIED from an alert receiver.
    switch (rc) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return QStringLiteral("証明書を確認できません");
    case CURLE_OPERATION_TIMEDOUT:
        return mail ? QStringLiteral("サーバが応答しません") : QStringLiteral("応答がありません");
    case CURLE_COULDNT_RESOLVE_HOST:
        return mail ? QStringLiteral("サーバが見つかりません") : QStringLiteral("送信先が見つかりません");
    case CURLE_COULDNT_CONNECT:
        return mail ? QStringLiteral("サーバに接続できません") : QStringLiteral("接続できません");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        if (mail)
            return QStringLiteral("サーバとの接続が途中で切れました");
        break;
    case CURLE_USE_SSL_FAILED:
        if (mail)
            return QStringLiteral("サーバがSTARTTLSに対応していません");
        break;
    case CURLE_LOGIN_DENIED:
        if (mail)
            return QStringLiteral("ユーザ認証に失敗しました");
        break;
    case CURLE_SSL_CONNECT_ERROR:
        if (mail)
            return QStringLiteral("暗号化した接続を確立できません");
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        if (!mail)
            return QStringLiteral("転送が %1 回を超えました").arg(HttpPostClient::MaxRedirects);
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
        if (!mail)
            return QStringLiteral("転送先が別の方式です (http と https の間の転送には従いません)");
        break;
    default:
        break;
    }
    return mail ? QStringLiteral("メールを送信できません") : QStringLiteral("接続が途中で切れました");
}

QString curlFailureDetail(CURLcode rc, const char *errorBuffer) {
    // A null or empty error buffer falls back to curl_easy_strerror's text for the code.
    return QString::fromUtf8(errorBuffer && errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
}
