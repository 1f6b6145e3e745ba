#pragma once

#include <QFont>
#include <QString>

namespace toolkit {

// A font of a Japanese face (character set 128, Shift-JIS), normal weight, plain. Where the face
// is missing, a face of the same pitch that covers Japanese stands in, so two controls that ask
// for the same face and size still share one font.
[[nodiscard]] QFont JapaneseFont(const QString& face, double points);

}  // namespace toolkit
