/*
 * Collects a whole answer by running the streaming reader over a single piece.
 */
#include "multistatus.h"

#include "multistatusreader.h"

Multistatus Multistatus::parse(const QByteArray &body)
{
    Multistatus answer;
    MultistatusReader reader([&answer](DavResource &&resource) { answer.resources << std::move(resource); });
    reader.addData(body);
    answer.error = reader.finish();
    // Responses read before the error would otherwise pass for a complete listing.
    if (!answer.error.isEmpty())
        answer.resources.clear();
    answer.syncToken = reader.syncToken();
    return answer;
}
