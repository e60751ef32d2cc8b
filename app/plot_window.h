// The plot window: hidden until Plot shows it, maximised, over the main
// window.
#pragma once

#include <QWidget>

namespace app {

class TForm2 : public QWidget {
 public:
  explicit TForm2(QWidget* parent = nullptr);
};

}  // namespace app
