/*
 * Maps each detail page to its Japanese caption and back. A node's text becomes a page by
 * comparing it with the caption of each page in DetailPageOrder, and empty text is read as the
 * network page.
 */
#include "models/detailpagename.h"

QString detailPageCaption(DetailPageName page) {
    switch (page) {
    case DetailPageName::State:
        return QStringLiteral("状態表示");
    case DetailPageName::Outlets:
        return QStringLiteral("アウトレット");
    case DetailPageName::Temperature:
        return QStringLiteral("温度監視");
    case DetailPageName::Network:
        return QStringLiteral("ネットワーク");
    case DetailPageName::Settings:
        return QStringLiteral("設定内容");
    case DetailPageName::Log:
        return QStringLiteral("ログ記録");
    case DetailPageName::Memo:
        return QStringLiteral("メモ");
    }
    // Reached only for a value outside the enum's cases, giving an empty caption.
    return {};
}

std::optional<DetailPageName> detailPageOfNodeText(const QString &text) {
    if (text.isEmpty())
        return DetailPageName::Network;
    for (const DetailPageName page : DetailPageOrder) {
        if (text == detailPageCaption(page))
            return page;
    }
    return std::nullopt;
}
