/*
 * Builds the metrics text in two parts. The outlet part, a packed copy of every device's labels
 * and views into that copy are rebuilt only when the input's lines differ from the cached m_lines.
 * The live part is rebuilt on every call from those views.
 */
#include "web/metricswriter.h"

#include "web/statussnapshot.h"

bool MetricsWriter::sameOutletLines(const MetricsInput &input) const {
    // An empty outlet text means nothing has been built yet; after a build it always holds the
    // family headers.
    if (input.lines.size() != m_lines.size() || m_text.outletFamilies.isEmpty())
        return false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (!input.lines[i].sameOutletLines(m_lines[i]))
            return false;
    }
    return true;
}

MetricsWriter::Text MetricsWriter::write(const MetricsInput &input) {
    if (!sameOutletLines(input)) {
        m_lines = input.lines;
        std::vector<const statuspages::DeviceMetricLines *> lines;
        lines.reserve(m_lines.size());
        qsizetype labelBytes = 0;
        for (const statuspages::DeviceMetricLines &device : m_lines) {
            lines.push_back(&device);
            labelBytes += device.labels.size();
        }
        statuspages::writeOutletFamilies(lines, m_text.outletFamilies);
        m_labels.truncate(0);
        m_labels.reserve(labelBytes);
        for (const statuspages::DeviceMetricLines &device : m_lines)
            m_labels += device.labels;
        // The views are taken only after every label has been appended, because growing m_labels
        // could move its data and leave earlier views dangling.
        m_labelViews.clear();
        qsizetype at = 0;
        for (const statuspages::DeviceMetricLines &device : m_lines) {
            m_labelViews.emplace_back(m_labels.constData() + at, device.labels.size());
            at += device.labels.size();
        }
    }
    std::vector<statuspages::LiveDevice> live;
    live.reserve(input.lines.size());
    // lastSeenSeconds and datagramsCut are indexed by device position, so both must match
    // input.lines in size and order.
    for (size_t i = 0; i < input.lines.size(); ++i)
        live.push_back({m_labelViews[i], input.lines[i].temperature, input.lastSeenSeconds[i], input.datagramsCut[i]});
    statuspages::writeLiveFamilies(input.totals, live, m_text.liveFamilies);
    return m_text;
}
