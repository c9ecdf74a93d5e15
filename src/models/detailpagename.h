#pragma once

#include <QString>

#include <array>
#include <optional>

// The pages under every device node of the group tree, in tree order; the detail grid shows one
// of them for a device.
enum class DetailPageName { State, Outlets, Temperature, Network, Settings, Log, Memo };

inline constexpr std::array<DetailPageName, 7> DetailPageOrder{
    DetailPageName::State,    DetailPageName::Outlets, DetailPageName::Temperature, DetailPageName::Network,
    DetailPageName::Settings, DetailPageName::Log,     DetailPageName::Memo,
};

// The page's node text under a device ("状態表示", "アウトレット", ...).
QString detailPageCaption(DetailPageName page);

// The page a node text under a device names; an empty text, the device node itself, names the
// network page. Nothing for a text that names no page.
std::optional<DetailPageName> detailPageOfNodeText(const QString &text);
