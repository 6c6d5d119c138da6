// The program's entry point: the application object's steps, in order.
#include "browser/Unit1.h"
#include "favourites/Marcadores.h"
#include "toolkit/application.h"

int main() {
  using toolkit::Application;
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->SetTitle("Tamlo Web Browser");
  Application->CreateForm(Form1);
  Application->CreateForm(LauncherFrm);
  Application->Run();
  return 0;
}
