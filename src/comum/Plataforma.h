// What the program asks of the operating system, in one place. Text is UTF-8
// everywhere in the program, paths and file names included; on Windows each
// operation here converts it to UTF-16 for the wide-character API, so names
// outside the ANSI code page work. Plataforma_posix.cpp implements these for
// Linux, Plataforma_windows.cpp for Windows; CMake compiles the target's one.
// Failures come back as errno numbers (CausaDoSistema words them), Windows
// error codes translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "comum/Separadores.h"

namespace tavolux {

class Cancelamento;

// --- Paths

// The path named by the UTF-8 text `caminho`, for std::filesystem and file
// streams. (On Windows, std::filesystem::path(std::string) would read the
// text in the ANSI code page.)
std::filesystem::path CaminhoDoSistema(const std::string& caminho);
// The UTF-8 text of `caminho`.
std::string TextoDoCaminho(const std::filesystem::path& caminho);

// `pasta` ready for a name to be appended: a separator is added ('/', or '\'
// on Windows) unless it already ends with one ('/' or '\' on Windows, where
// a drive alone, "C:", is left as it is too). An empty text becomes the root.
std::string PastaComSeparador(std::string pasta);

// The separator of folders in the paths the system shows: '/', or '\' on
// Windows.
extern const char kSeparadorDePastas;

// The folder of the running executable, with its separator at the end;
// "./" (".\" on Windows) when the system does not say.
std::string PastaDoExecutavel();

// --- Folders and files

// The names of the entries of the folder `pasta` (files, folders, hidden
// entries; "." and ".." left out), in the order the system enumerates them;
// empty when the folder does not exist or cannot be read. `erro`, when
// given, receives 0 or the errno number of the failure (ENOENT, EACCES…),
// so an empty folder and one that cannot be read can be told apart.
std::vector<std::string> ListarPasta(const std::string& pasta, int* erro = nullptr);

// True where that order is the one the rows follow as it comes (Windows: NTFS
// enumerates a folder in its own order); false where the listing is sorted in
// NTFS's order instead (the order of readdir means nothing).
extern const bool kListagemNaOrdemDoSistema;

enum class TipoDeArquivo { Comum, Pasta, Fifo, Socket, Dispositivo, Outro };

struct InfoDeArquivo {
  TipoDeArquivo Tipo = TipoDeArquivo::Outro;
  std::int64_t Tamanho = 0;  // bytes
};

// What `caminho` is, following symbolic links. Returns 0, or the errno
// number of the failure (ENOENT: nothing there).
int ConsultarCaminho(const std::string& caminho, InfoDeArquivo& info);

// Which file or folder of which volume a path leads to, after every link:
// two paths with equal identities are the same folder (a link that leads
// back to a folder around it is found so).
struct IdentidadeDeArquivo {
  std::uint64_t Volume = 0;
  std::uint64_t Indice = 0;
  bool operator==(const IdentidadeDeArquivo&) const = default;
};

// The identity of what `caminho` leads to. Returns 0 or errno.
int IdentificarArquivo(const std::string& caminho, IdentidadeDeArquivo& identidade);

// The identity of the running program's own file. Returns 0 or errno.
int IdentificarPrograma(IdentidadeDeArquivo& identidade);

// A file opened for reading, closed with the object.
class ArquivoParaLer {
 public:
  ArquivoParaLer() = default;
  ~ArquivoParaLer();
  ArquivoParaLer(const ArquivoParaLer&) = delete;
  ArquivoParaLer& operator=(const ArquivoParaLer&) = delete;

  // Opens `caminho` to read its bytes exactly as on disk (on Windows in
  // binary mode: text mode would turn CR LF into LF and stop at byte 0x1A),
  // not inherited by programs started later, and without waiting: a FIFO
  // opened by mistake does not block. Returns 0 or errno.
  int Abrir(const std::string& caminho);
  // What the open file is. Returns 0 or errno.
  int Consultar(InfoDeArquivo& info) const;
  // From here on reads wait for the data again (a regular file after all:
  // a network file system may honour the open's "do not wait").
  void LeiturasComEspera();
  // Reads up to `n` bytes into `destino`: the count read, 0 at the end, -1
  // with errno set. Reads interrupted by a signal are tried again.
  long long Ler(char* destino, std::size_t n);
  // Moves the reading position to `deslocamento` bytes from the start
  // (SEEK_SET), from the current position (SEEK_CUR) or from the end
  // (SEEK_END). Returns the new position from the start, or -1 with errno
  // set.
  long long Posicionar(long long deslocamento, int origem);
  // Reads up to `n` bytes from `posicao` bytes after the start, without
  // using or moving the reading position, so several threads may read one
  // open file at once: the count read, 0 at or past the end, -1 with errno
  // set.
  long long LerEm(char* destino, std::size_t n, std::int64_t posicao) const;

 private:
  int fd_ = -1;
};

// A file opened for writing, closed with the object.
class ArquivoParaGravar {
 public:
  ArquivoParaGravar() = default;
  ~ArquivoParaGravar();
  ArquivoParaGravar(const ArquivoParaGravar&) = delete;
  ArquivoParaGravar& operator=(const ArquivoParaGravar&) = delete;
  // Opens the existing file `caminho` emptied, to write bytes exactly as
  // given, not inherited by programs started later. Returns 0 or errno.
  int Abrir(const std::string& caminho);
  // Writes all `n` bytes of `dados`. Returns 0 or errno (ENOSPC when the
  // system takes no more bytes and names no cause).
  int Gravar(const char* dados, std::size_t n);
  // Closes the file. Returns 0 or errno (a delayed write failure shows here
  // on some file systems).
  int Fechar();

 private:
  int fd_ = -1;
};

// A new file this process works on that other processes can tell is in
// use: held until Soltar or the object's end, or until the process ends
// however it ends (the system drops the hold of a process killed). The file
// itself stays where it is.
class ArquivoReservado {
 public:
  ArquivoReservado() = default;
  ~ArquivoReservado();
  ArquivoReservado(const ArquivoReservado&) = delete;
  ArquivoReservado& operator=(const ArquivoReservado&) = delete;
  // Creates a new empty file whose path is `caminho` followed by characters
  // that make it unique in its folder, with the permissions any new file of
  // the user gets, and holds it. A file system that keeps no holds (some
  // network shares) still gets the file, unheld; RemoverSeAbandonado then
  // cannot tell it is free and leaves it. Returns 0 with the full path left
  // in `caminho`, or errno.
  int Criar(std::string& caminho);
  // Lets the file go; it stays on disk.
  void Soltar();

 private:
  // What holds it: a descriptor, or a handle on Windows; -1 for none.
  std::intptr_t reserva_ = -1;
};

// Removes the regular file `caminho` when no live process holds it as an
// ArquivoReservado: what a process killed while it worked left behind.
// Returns 0 once removed, EBUSY when it is held or the system cannot tell,
// else errno (ENOENT: nothing there; a link or a folder is left alone).
int RemoverSeAbandonado(const std::string& caminho);

// Removes the file `caminho`. Returns 0 or errno.
int RemoverArquivo(const std::string& caminho);

// Waits until the data of the file `caminho` is on the disk. Returns 0 or
// errno.
int GravarNoDisco(const std::string& caminho);

// Puts the file `novo` in the place of `alvo` in one step, replacing `alvo`
// when it exists, and waits until the change is on the disk (a crash leaves
// either the old `alvo` or `novo` under its name). Both are in the same
// folder. Returns 0 or errno (EBUSY: `alvo` is open in another program).
int SubstituirArquivo(const std::string& novo, const std::string& alvo);

// While alive, the process's standard error goes nowhere (what a C library
// prints there unasked); it comes back, and errno is kept, on every way out.
// Objects of several threads nest: the last one to go brings it back. No
// file is opened to do it (the descriptors it needs are taken as the program
// loads), so it works when the process has no descriptor left, which is
// when a library most complains.
class SaidaDeErroSilenciada {
 public:
  SaidaDeErroSilenciada();
  ~SaidaDeErroSilenciada();
  SaidaDeErroSilenciada(const SaidaDeErroSilenciada&) = delete;
  SaidaDeErroSilenciada& operator=(const SaidaDeErroSilenciada&) = delete;

 private:
  bool silenciada_ = false;
};

// --- Numbers and the user's locale

// While alive, this thread's locale is C with UTF-8 multibyte text (LC_CTYPE
// of C.UTF-8), whatever the process locale; other threads are left alone,
// and the thread's previous locale comes back on every way out. Libraries
// that convert names through the C library (libarchive: archive member
// names) then hand out every character, not '?' for those outside the
// process locale. Where the C library has no locale per thread (Windows),
// nothing changes: libarchive converts names there through the system's
// code pages to UTF-16 instead.
class CaracteresEmUtf8 {
 public:
  CaracteresEmUtf8();
  ~CaracteresEmUtf8();
  CaracteresEmUtf8(const CaracteresEmUtf8&) = delete;
  CaracteresEmUtf8& operator=(const CaracteresEmUtf8&) = delete;

 private:
  void* anterior_ = nullptr;
};

// The separators the system gives for the locale `nome_locale` as the
// environment names it ("pt_BR.UTF-8"), or, for an empty name, for the
// user's own regional settings (Windows; POSIX has none beyond the
// environment). Nothing when the system does not know the locale.
std::optional<Separadores> SeparadoresDoSistema(const std::string& nome_locale);

// While alive, the C library prints and reads numbers on this thread by the C
// rules (a point, no grouping), whatever the process locale; every other
// category of the locale and every other thread are left alone. Where the C
// library has no locale per thread (msvcrt.dll on Windows), the numbers of
// the whole process follow the C rules while any such object lives. The
// previous state comes back on every way out. Ativo() is false when that
// could not be arranged (no memory).
class NumerosNoPadraoC {
 public:
  NumerosNoPadraoC();
  ~NumerosNoPadraoC();
  NumerosNoPadraoC(const NumerosNoPadraoC&) = delete;
  NumerosNoPadraoC& operator=(const NumerosNoPadraoC&) = delete;
  bool Ativo() const { return estado_ != nullptr; }

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

// --- The program and its console

// Makes the C library read the time zone once, not at every conversion of
// a local time: without TZ, glibc looks at /etc/localtime again at each
// mktime, and libarchive converts two ZIP times per member (100,000
// members: about a second and a half of system calls). TZ is set to that
// same file when unset, so the zone stays the system's. Call it at start,
// before other threads: it changes the environment. Nothing on Windows.
void LerFusoHorarioUmaVez();

// The processors this process may run on (at least 1): its affinity, not the
// machine's count, so a run pinned to one core (taskset, start /affinity)
// is told one.
unsigned ProcessadoresDisponiveis();

// Gives the memory the process freed back to the system, where the C
// library keeps it for later (glibc: every thread's heap); after a very
// large document, so what one thread freed is not held while another needs
// as much again. Nothing where the library gives it back by itself.
void DevolverMemoriaLivre();

// The address space the process may take, in bytes, when the system limits
// it (POSIX RLIMIT_AS: `ulimit -v`, prlimit); nothing when unlimited (and on
// Windows, where no such limit is set on a process).
std::optional<std::uint64_t> LimiteDeEnderecos();

// The program's arguments, without its name, in UTF-8. On POSIX these are
// main's `argc`/`argv`; Windows hands main its arguments in the ANSI code
// page, so there they are read from the UTF-16 command line instead.
std::vector<std::string> ArgumentosDoPrograma(int argc, char** argv);

// Standard output and standard error for UTF-8 text. On a Windows console
// the text is shown through the wide-character API (the console's code page
// would garble accents); everywhere else the bytes go out as they are.
std::ostream& SaidaPadrao();
std::ostream& SaidaDeErro();
// True when standard error is a terminal (a console on Windows; the NUL
// device is not one).
bool SaidaDeErroEhTerminal();

// Makes Ctrl+C and a request to end the program ask `destino` to stop
// (Cancelamento::Pedir with the signal) instead of ending the program: SIGINT for Ctrl+C (and
// Ctrl+Break), SIGTERM for SIGTERM, and on Windows for the console window being closed, the user
// logging off or the system shutting down (Windows then ends the program
// after a few seconds whatever it does).
void EncaminharPedidosDeInterrupcao(Cancelamento& destino);

// Opens `caminho` with the program the desktop associates with it
// (xdg-open; the shell's "open" on Windows). The outcome is not reported.
void AbrirComOSistema(const std::string& caminho);

}  // namespace tavolux
