// Reasons to stop a whole run, as opposed to errors of one document. They do
// not derive from std::exception, so the handlers that report a document's
// errors and go on (which catch std::exception) let them pass to the run.
#pragma once

#include <string>
#include <utility>

namespace tavolux {

class Parada {
 public:
  explicit Parada(std::string mensagem) : mensagem_(std::move(mensagem)) {}
  virtual ~Parada() = default;
  const std::string& Mensagem() const { return mensagem_; }

 private:
  std::string mensagem_;
};

}  // namespace tavolux
