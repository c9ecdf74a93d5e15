#pragma once

#include "web/statuspages.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

struct MetricsInput;

// Writes the Prometheus exposition from a MetricsInput in its two parts. The outlet part (the
// outlet state and time-out families, 1.7 MB for a full site) is kept until a device's outlet
// lines or the page order change, so a scrape of a quiet site only puts the live part together.
// Used by one thread at a time.
class MetricsWriter final {
public:
    // `outletFamilies` followed by `liveFamilies` is what statuspages::metrics gives for the same state.
    struct Text {
        QByteArray outletFamilies;
        QByteArray liveFamilies;
    };

    Text write(const MetricsInput &input);

private:
    bool sameOutletLines(const MetricsInput &input) const;

    // The lines the outlet part was written from; their labels lie side by side in m_labels, so
    // the live part reads them in one sweep.
    std::vector<statuspages::DeviceMetricLines> m_lines;
    QByteArray m_labels;
    std::vector<QByteArrayView> m_labelViews; // into m_labels, one per device of m_lines
    Text m_text;
};
