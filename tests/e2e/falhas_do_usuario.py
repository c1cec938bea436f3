#!/usr/bin/python3
"""Faults users met, one row each, over the built tavolux-cli: a copy of the
program and its Banco/ in a folder of its own, run on small inputs made here,
under LC_ALL=pt_BR.UTF-8. Each row states the input, the options, the exit
status, a part (or all) of the Portuguese message it must print, and checks
what is left on disk: every input byte for byte as it was, the store still a
valid SQLite database, nothing but the workbook in the output folder, and,
when a workbook is written, every note row and the totals read back by
openpyxl and by LibreOffice (one headless conversion for all workbooks of a
locale). A row that writes a workbook is run again under C.UTF-8, whose
workbook must hold the same values. Every run's stderr is held to the same
rules: one message per line under its title, no control character, no line
twice, no English from a library ("error", "std::", "database is locked",
"Too many open files", "terminate called").

    falhas_do_usuario.py --cli CLI --banco DATABASE.SQLITE --gerar GERAR-NOTAS
                         --libarchive PASTA [--so N[,N...]]

--libarchive: the folder of libarchive's own test archives
(scripts/lib/testes-libarchive --pasta). --so: only the rows of those faults.
Prints the table it checked, one line per row, and ends with status 1 when
a row failed."""

import argparse
import csv
import glob
import hashlib
import os
import pwd
import random
import re
import shutil
import signal
import sqlite3
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

import openpyxl

PT = "pt_BR.UTF-8"
C = "C.UTF-8"
FOLHAS_DE_NOTA = ("Notas Autorizadas", "Notas Canceladas", "Notas Denegadas")
TOTAL_DAS_NOTAS = "Total Somado de Totas NFs"
FIM_SALVO = ("Alerta: Dados exportados para Excel com sucesso!",
             "Confirme: Você deseja abrir o Arquivo Excel agora? Não")
TITULOS = ("Tavolux: ", "Alerta: ", "Aviso: ", "Confirme: ", "tavolux-cli: ")
# What a library or the runtime says in English, never the program.
INGLES = re.compile(r"\b(error|Error|ERROR|std::|bad_alloc|what\(\)|terminate called|"
                    r"database is locked|Too many open files|Aborted|AddressSanitizer|"
                    r"LeakSanitizer|runtime error|No such file|Permission denied)")
# A number as typed input makes one: what the totals add.
NUMERO_DIGITADO = re.compile(r"^(0|[1-9][0-9]*)(\.[0-9]+)?$")

ARGS = None
TRABALHO = None
ASAN = False
RESULTADOS = []
PARA_O_LIBREOFFICE = []  # (resultado, cópia da planilha, esperada, locale)


# ---------------------------------------------------------------- fixtures

def Ler(caminho):
    with open(caminho, "rb") as f:
        return f.read()


def Gravar(caminho, conteudo):
    os.makedirs(os.path.dirname(caminho), exist_ok=True)
    with open(caminho, "wb") as f:
        f.write(conteudo if isinstance(conteudo, bytes) else conteudo.encode())


def Gerar(pasta, quantidade, semente, *extra):
    subprocess.run([ARGS.gerar, pasta, str(quantidade), "--semente", str(semente), *extra],
                   check=True, stdout=subprocess.DEVNULL)
    return pasta


class Nota:
    """A generated note's bytes, with its key and vNF as the file says."""

    def __init__(self, nome, conteudo):
        self.nome = nome
        self.conteudo = conteudo
        self.chave = re.search(rb'Id="NFe([0-9]{44})"', conteudo).group(1).decode()
        total = conteudo.index(b"<ICMSTot>")
        self.vnf = re.search(rb"<vNF>([^<]*)</vNF>", conteudo[total:]).group(1).decode()

    def Trocar(self, marca, novo):
        """A copy with the text of the first <marca> element replaced."""
        abre, fecha = b"<" + marca + b">", b"</" + marca + b">"
        if marca == b"vNF":
            inicio = self.conteudo.index(abre, self.conteudo.index(b"<ICMSTot>")) + len(abre)
        else:
            inicio = self.conteudo.index(abre) + len(abre)
        fim = self.conteudo.index(fecha, inicio)
        return self.conteudo[:inicio] + novo + self.conteudo[fim:]


def NotasDe(pasta):
    return [Nota(n, Ler(os.path.join(pasta, n))) for n in sorted(os.listdir(pasta))]


def Total(notas):
    return round(sum(float(n.vnf) for n in notas if NUMERO_DIGITADO.match(n.vnf)), 2)


def Instalar(nome):
    """A copy of the program and its store; returns the program's path."""
    pasta = os.path.join(TRABALHO, "instalacoes", nome)
    os.makedirs(os.path.join(pasta, "Banco"))
    shutil.copy2(ARGS.cli, os.path.join(pasta, "tavolux-cli"))
    shutil.copy2(BancoModelo(), os.path.join(pasta, "Banco", "database.sqlite"))
    return os.path.join(pasta, "tavolux-cli")


def BancoModelo():
    """A copy of the build's store made once through SQLite's backup, whole
    even while other tests' runs write to that store (a copy of its file
    alone could catch a write half done, without its journal)."""
    modelo = os.path.join(TRABALHO, "banco-modelo.sqlite")
    with TRAVA_DO_MODELO:
        if os.path.exists(modelo):
            return modelo
        # Read-write, though only read: a run killed by another test may have
        # left a journal to roll back first, which a read-only connection
        # cannot do.
        origem = sqlite3.connect(ARGS.banco, timeout=60)
        destino = sqlite3.connect(modelo + ".tmp")
        try:
            origem.backup(destino)
        finally:
            destino.close()
            origem.close()
        os.rename(modelo + ".tmp", modelo)
    return modelo


TRAVA_DO_MODELO = threading.Lock()


def Banco(cli):
    return os.path.join(os.path.dirname(cli), "Banco", "database.sqlite")


def PastaDeSaida(nome):
    pasta = os.path.join(TRABALHO, "saidas", nome)
    os.makedirs(pasta)
    os.chmod(pasta, 0o777)
    return pasta


def AbertoParaTodos(*caminhos):
    """Readable (and the folders writable) by the ordinary user a row runs as."""
    for raiz in caminhos:
        for atual, pastas, arquivos in os.walk(raiz):
            os.chmod(atual, 0o777)
            for a in arquivos:
                caminho = os.path.join(atual, a)
                if not os.path.islink(caminho):
                    os.chmod(caminho, os.stat(caminho).st_mode | 0o666)


def UsuarioLivre():
    """A user id no account and no process has: a process limit set for it
    counts this run alone, not the other programs of the machine."""
    usados = set()
    for p in os.listdir("/proc"):
        if p.isdigit():
            try:
                usados.add(os.stat("/proc/" + p).st_uid)
            except OSError:
                pass
    # At random, so that two test runs at once seldom take the same one.
    for uid in random.sample(range(61000, 65000), 4000):
        if uid in usados:
            continue
        try:
            pwd.getpwuid(uid)
        except KeyError:
            return uid
    raise RuntimeError("nenhum uid livre")


def ComoUsuario(uid):
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "--"]


def Retrato(*raizes):
    """The hash of every file under each root (a long path included: the walk
    goes by folder descriptors), and of a file given itself."""
    retrato = {}
    for raiz in raizes:
        if os.path.isfile(raiz) or os.path.islink(raiz):
            retrato[raiz] = hashlib.sha256(Ler(raiz)).hexdigest() if os.path.isfile(raiz) \
                else "-> " + os.readlink(raiz)
            continue
        for atual, _, arquivos, fd in os.fwalk(raiz):
            for a in arquivos:
                st = os.stat(a, dir_fd=fd, follow_symlinks=False)
                chave = os.path.join(atual, a)
                if stat.S_ISLNK(st.st_mode):
                    retrato[chave] = "-> " + os.readlink(a, dir_fd=fd)
                    continue
                h = hashlib.sha256()
                d = os.open(a, os.O_RDONLY, dir_fd=fd)
                try:
                    while True:
                        bloco = os.read(d, 1 << 20)
                        if not bloco:
                            break
                        h.update(bloco)
                finally:
                    os.close(d)
                retrato[chave] = h.hexdigest()
    return retrato


def Zip(caminho, membros):
    """A ZIP of (name or ZipInfo, bytes), in the order given."""
    os.makedirs(os.path.dirname(caminho), exist_ok=True)
    with zipfile.ZipFile(caminho, "w", zipfile.ZIP_DEFLATED) as z:
        for nome, conteudo in membros:
            z.writestr(nome, conteudo)
    return caminho


def MudarNoDiretorio(zip_bytes, nome, mudar):
    """The ZIP with the central directory entry of member `nome` patched."""
    dados = bytearray(zip_bytes)
    i = 0
    while True:
        i = dados.find(b"PK\x01\x02", i)
        if i < 0:
            return bytes(dados)
        tamanho_nome = struct.unpack_from("<H", dados, i + 28)[0]
        if bytes(dados[i + 46:i + 46 + tamanho_nome]) == nome.encode():
            mudar(dados, i)
        i += 1


# ---------------------------------------------------------------- runs

class Execucao:
    def __init__(self, rc, saida, erro, segundos, pico_kb, parada):
        self.rc, self.saida, self.erro = rc, saida, erro
        self.segundos, self.pico_kb, self.parada = segundos, pico_kb, parada
        self.linhas = erro.decode("utf-8", "replace").splitlines()


def MemoriaKb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for linha in f:
                if linha.startswith("VmRSS:"):
                    return int(linha.split()[1])
    except OSError:
        pass
    return 0


def Executar(cli, argumentos, locale=PT, prefixo=(), ambiente=None, limite_s=180,
             limite_kb=4 * 1024 * 1024, ao_iniciar=None):
    """One run of `cli`; past `limite_s` seconds or `limite_kb` of resident
    memory it is killed and `parada` says why."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANGUAGE"}
    env["LC_ALL"] = locale
    env.update(ambiente or {})
    comando = list(prefixo) + [cli] + list(argumentos)
    with tempfile.TemporaryFile() as saida, tempfile.TemporaryFile() as erro:
        inicio = time.monotonic()
        processo = subprocess.Popen(comando, stdin=subprocess.DEVNULL, stdout=saida,
                                    stderr=erro, env=env)
        if ao_iniciar:
            ao_iniciar(processo)
        pico, parada = 0, ""
        while processo.poll() is None:
            pico = max(pico, MemoriaKb(processo.pid))
            if pico > limite_kb:
                parada = "passou de %d MB de memória" % (limite_kb // 1024)
            elif time.monotonic() - inicio > limite_s:
                parada = "passou de %d s" % limite_s
            if parada:
                processo.kill()
                processo.wait()
                break
            time.sleep(0.02)
        segundos = time.monotonic() - inicio
        saida.seek(0)
        erro.seek(0)
        return Execucao(processo.returncode, saida.read(), erro.read(), segundos, pico, parada)


class Resultado:
    def __init__(self, falha, entrada, opcoes, rc, mensagem):
        self.falha, self.entrada, self.opcoes = falha, entrada, opcoes
        self.rc_esperado, self.mensagem = rc, mensagem
        self.rc_visto = None
        self.problemas = []
        self.nota = ""

    def Falhou(self, texto):
        self.problemas.append(texto)


def ConferirSaidaDeErro(r, e):
    """What every run's stderr must be."""
    if e.parada:
        r.Falhou("parado: " + e.parada)
    if e.rc is not None and e.rc < 0:
        r.Falhou("morto pelo sinal %d" % -e.rc)
    if e.rc == 134:
        r.Falhou("abortou (134)")
    if b"\x1b" in e.erro or b"\r" in e.erro:
        r.Falhou("caractere de controle cru na saída de erro")
    try:
        e.erro.decode("utf-8")
    except UnicodeDecodeError:
        r.Falhou("saída de erro que não é UTF-8")
    vistas = set()
    for linha in e.linhas:
        if not linha.startswith(TITULOS):
            r.Falhou("linha sem título: %r" % linha[:160])
        if INGLES.search(linha):
            r.Falhou("inglês na saída de erro: %r" % linha[:160])
        if linha in vistas:
            r.Falhou("linha repetida: %r" % linha[:160])
        vistas.add(linha)


def ConferirMensagens(r, e, fragmentos, vezes=None):
    texto = "\n".join(e.linhas)
    for f in fragmentos:
        n = texto.count(f)
        if n == 0:
            r.Falhou("mensagem ausente: %r" % f[:200])
        elif vezes is not None and n != vezes:
            r.Falhou("mensagem %d vezes (esperado %d): %r" % (n, vezes, f[:200]))


def ConferirBanco(r, cli):
    caminho = Banco(cli)
    try:
        # A program that held it may still be letting it go.
        conexao = sqlite3.connect("file:%s?mode=ro" % caminho, uri=True, timeout=15)
        try:
            integridade = conexao.execute("PRAGMA integrity_check").fetchone()[0]
            conexao.execute("SELECT count(*) FROM NotasXML").fetchone()
        finally:
            conexao.close()
        if integridade != "ok":
            r.Falhou("banco: integrity_check = %s" % integridade)
    except sqlite3.Error as erro:
        r.Falhou("banco inválido: %s" % erro)


def ConferirDisco(r, antes, depois, pasta_saida, esperados):
    if antes != depois:
        mudados = sorted(k for k in set(antes) | set(depois) if antes.get(k) != depois.get(k))
        r.Falhou("entradas mudaram: %s" % ", ".join(m[-80:] for m in mudados[:5]))
    if pasta_saida is not None:
        achados = sorted(os.listdir(pasta_saida))
        if achados != sorted(esperados):
            r.Falhou("pasta de saída tem %r, esperado %r" % ([a[:60] for a in achados],
                                                             sorted(e[:60] for e in esperados)))


# ---------------------------------------------------------------- workbooks

class Esperada:
    """What a workbook must hold: the keys of each note sheet (any order),
    the total of its "Valor da NF-e/NFC-e" column, and the rows of "Arquivos"
    (name as the sheet shows it, result)."""

    def __init__(self, notas=None, folhas=None, arquivos=None, texto_em=None):
        self.folhas = dict(folhas or {})
        if notas is not None:
            self.folhas["Notas Autorizadas"] = notas
        self.arquivos = arquivos  # None: no sheet "Arquivos" checked
        self.texto_em = texto_em or []  # keys whose Valor cell must stay text


def Numero(valor, decimal):
    """A cell's value as a number, or None; LibreOffice's text is read in the
    form of its locale."""
    if isinstance(valor, bool):
        return None
    if isinstance(valor, (int, float)):
        return float(valor)
    if isinstance(valor, str):
        padrao = r"^-?[0-9]+(,[0-9]+)?$" if decimal == "," else r"^-?[0-9]+(\.[0-9]+)?$"
        if re.match(padrao, valor):
            return float(valor.replace(",", "."))
    return None


def ConferirFolhaDeNotas(nome, grade, notas, decimal, texto_em, quem):
    """The note rows (keys) and the totals block of one note sheet."""
    problemas = []
    if not grade:
        return ["%s: folha %s vazia" % (quem, nome)]
    cabecalho = grade[0]
    try:
        col_chave = cabecalho.index("Chave de Acesso")
        col_valor = cabecalho.index("Valor da NF-e/NFC-e")
    except ValueError:
        return ["%s: cabeçalho de %s sem as colunas" % (quem, nome)]
    linhas = []
    for linha in grade[1:]:
        if all(c in (None, "") for c in linha):
            break
        linhas.append(linha)
    chaves = sorted(str(l[col_chave]).replace("-", "").lstrip("'") for l in linhas)
    esperadas = sorted(n.chave for n in notas)
    if chaves != esperadas:
        problemas.append("%s: %s tem %d notas %s, esperadas %d %s" % (
            quem, nome, len(chaves), [c[-6:] for c in chaves][:6], len(esperadas),
            [c[-6:] for c in esperadas][:6]))
    for l in linhas:
        chave = str(l[col_chave]).replace("-", "").lstrip("'")
        valor = l[col_valor]
        if chave in texto_em:
            if Numero(valor, decimal) is not None and quem == "openpyxl":
                problemas.append("%s: o valor da nota %s virou número" % (quem, chave[-6:]))
        elif Numero(valor, decimal) is None:
            problemas.append("%s: valor da nota %s não é número: %r" % (quem, chave[-6:], valor))
    rotulos = [i for i, l in enumerate(grade) if len(l) > col_valor and l[col_valor] ==
               TOTAL_DAS_NOTAS]
    if len(rotulos) != 1 or rotulos[0] + 1 >= len(grade):
        problemas.append("%s: %s sem a linha dos totais" % (quem, nome))
        return problemas
    rotulo, somas = grade[rotulos[0]], grade[rotulos[0] + 1]
    for j, texto in enumerate(rotulo):
        if not (isinstance(texto, str) and texto.startswith("Total Somado")):
            continue
        soma = Numero(somas[j] if j < len(somas) else None, decimal)
        if soma is None:
            problemas.append("%s: total %r de %s não é número: %r" % (
                quem, texto, nome, somas[j] if j < len(somas) else None))
            continue
        das_linhas = sum(Numero(l[j], decimal) or 0 for l in linhas if j < len(l)
                         and not (j == col_valor and str(l[col_chave]).replace("-", "")
                                  .lstrip("'") in texto_em))
        if abs(soma - das_linhas) > 0.005:
            problemas.append("%s: %r = %.2f, as linhas somam %.2f" % (quem, texto, soma,
                                                                     das_linhas))
    total = Numero(somas[col_valor] if col_valor < len(somas) else None, decimal)
    if total is not None and abs(total - Total(notas)) > 0.005:
        problemas.append("%s: total de %s = %.2f, esperado %.2f" % (quem, nome, total,
                                                                   Total(notas)))
    return problemas


def ConferirGrades(grades, esperada, decimal, quem):
    problemas = []
    for nome, notas in esperada.folhas.items():
        if nome not in grades:
            problemas.append("%s: sem a folha %s" % (quem, nome))
            continue
        problemas += ConferirFolhaDeNotas(nome, grades[nome], notas, decimal,
                                          esperada.texto_em, quem)
    if esperada.arquivos is not None:
        if "Arquivos" not in grades:
            problemas.append("%s: sem a folha Arquivos" % quem)
        else:
            linhas = [l for l in grades["Arquivos"][1:] if not all(c in (None, "") for c in l)]
            if len(linhas) != len(esperada.arquivos):
                problemas.append("%s: Arquivos tem %d linhas, esperadas %d" % (
                    quem, len(linhas), len(esperada.arquivos)))
            for linha, (parte, resultado) in zip(sorted(linhas, key=lambda l: str(l[0])),
                                                 sorted(esperada.arquivos)):
                if str(linha[0]) != parte or str(linha[3]) != resultado:
                    problemas.append("%s: Arquivos %r / %r, esperado %r / %r" % (
                        quem, str(linha[0])[:60], linha[3], parte[:60], resultado))
    return problemas


def GradesOpenpyxl(caminho):
    livro = openpyxl.load_workbook(caminho, read_only=True)
    try:
        return {f.title: [list(l) for l in f.iter_rows(values_only=True)]
                for f in livro.worksheets}
    finally:
        livro.close()


def ConferirPlanilha(r, caminho, esperada, locale=PT):
    """openpyxl now; LibreOffice later, in one conversion per locale."""
    copia = os.path.join(TRABALHO, "libreoffice", locale,
                         "p%03d.xlsx" % len(PARA_O_LIBREOFFICE))
    os.makedirs(os.path.dirname(copia), exist_ok=True)
    shutil.copy2(caminho, copia)
    PARA_O_LIBREOFFICE.append((r, copia, esperada, locale))
    try:
        grades = GradesOpenpyxl(caminho)
    except Exception as erro:  # openpyxl refusing the file is the finding
        r.Falhou("openpyxl não abriu %s: %s" % (os.path.basename(caminho), erro))
        return None
    for p in ConferirGrades(grades, esperada, ".", "openpyxl"):
        r.Falhou(p)
    return grades


def ConferirLibreOffice():
    por_locale = {}
    for item in PARA_O_LIBREOFFICE:
        por_locale.setdefault(item[3], []).append(item)
    filtro = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
    for locale, itens in por_locale.items():
        pasta = os.path.join(TRABALHO, "libreoffice", locale)
        saida = os.path.join(pasta, "csv")
        perfil = "file://" + os.path.join(TRABALHO, "libreoffice", "perfil-" + locale)
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
        env["LC_ALL"] = locale
        subprocess.run(["soffice", "-env:UserInstallation=" + perfil, "--headless",
                        "--convert-to", filtro, "--outdir", saida] + [i[1] for i in itens],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=600)
        decimal = "," if locale == PT else "."
        for r, copia, esperada, _ in itens:
            base = os.path.splitext(os.path.basename(copia))[0]
            grades = {}
            for arquivo in glob.glob(os.path.join(saida, base + "-*.csv")):
                folha = os.path.basename(arquivo)[len(base) + 1:-4]
                with open(arquivo, encoding="utf-8", newline="") as f:
                    grades[folha] = [[c if c != "" else None for c in l] for l in csv.reader(f)]
            if not grades:
                r.Falhou("LibreOffice não leu %s" % base)
                continue
            for p in ConferirGrades(grades, esperada, decimal, "LibreOffice " + locale):
                r.Falhou(p)


def MesmosValores(r, a, b):
    if a is None or b is None:
        return
    if a != b:
        folhas = [f for f in set(a) | set(b) if a.get(f) != b.get(f)]
        r.Falhou("a planilha de C.UTF-8 difere da de pt_BR.UTF-8 em %s" % ", ".join(folhas))


# ---------------------------------------------------------------- simple rows

def Linha(falha, entrada, cli, argumentos, rc, mensagens, esperada=None, entradas=(),
          nome_saida="planilha.xlsx", saida=None, prefixo=(), ambiente=None, vezes=None,
          dois_locales=True, opcoes=None, mostrar=None, limite_kb=4 * 1024 * 1024):
    """One run and the checks every row makes. `argumentos` gets --saida
    (a fresh folder of its own unless `saida` is given). Returns the result
    and the run."""
    r = Resultado(falha, entrada, opcoes if opcoes is not None else " ".join(
        a for a in argumentos if a.startswith("--")), rc, mostrar or (mensagens[0] if mensagens
                                                                     else "(só o fim salvo)"))
    pasta_saida = saida or PastaDeSaida("f%s-%d" % (falha, len(RESULTADOS)))
    caminho = os.path.join(pasta_saida, nome_saida)
    antes = Retrato(*entradas, cli)
    ja_havia = sorted(os.listdir(pasta_saida))
    e = Executar(cli, list(argumentos) + ["--saida", caminho], prefixo=prefixo,
                 ambiente=ambiente, limite_kb=limite_kb)
    r.rc_visto = e.rc
    if e.rc != rc:
        r.Falhou("código %s, esperado %d; saída de erro: %s" % (
            e.rc, rc, " | ".join(l[:200] for l in e.linhas[:6])))
    ConferirSaidaDeErro(r, e)
    ConferirMensagens(r, e, mensagens, vezes)
    ConferirBanco(r, cli)
    esperados = set(ja_havia)
    if esperada is not None:
        esperados.add(nome_saida)
    ConferirDisco(r, antes, Retrato(*entradas, cli), pasta_saida, esperados)
    grades = None
    if esperada is not None and os.path.isfile(caminho):
        grades = ConferirPlanilha(r, caminho, esperada)
        if dois_locales:
            outra = PastaDeSaida("f%s-%d-c" % (falha, len(RESULTADOS)))
            ec = Executar(cli, list(argumentos) + ["--saida", os.path.join(outra, nome_saida)],
                          locale=C, prefixo=prefixo, ambiente=ambiente, limite_kb=limite_kb)
            if ec.rc != rc:
                r.Falhou("C.UTF-8: código %s" % ec.rc)
            ConferirSaidaDeErro(r, ec)
            if os.path.isfile(os.path.join(outra, nome_saida)):
                MesmosValores(r, grades, ConferirPlanilha(r, os.path.join(outra, nome_saida),
                                                          esperada, C))
    RESULTADOS.append(r)
    return r, e


def Base():
    """Three generated notes, read once."""
    pasta = os.path.join(TRABALHO, "base")
    if not os.path.isdir(pasta):
        Gerar(pasta, 3, 2)
    return NotasDe(pasta)


def PastaDeNotas(nome, arquivos):
    """A folder of (name, bytes) made for one row."""
    pasta = os.path.join(TRABALHO, "entradas", nome)
    os.makedirs(pasta)
    for n, conteudo in arquivos:
        Gravar(os.path.join(pasta, n), conteudo)
    return pasta


# ---------------------------------------------------------------- the faults

def Falha1():
    notas = Base()
    cli = Instalar("f1")
    pasta = PastaDeNotas("f1", [(n.nome, n.conteudo) for n in notas])
    # A real workbook among the inputs, under a document's name.
    previa = PastaDeSaida("f1-previa")
    Executar(cli, ["--xml", pasta, "--saida", os.path.join(previa, "p.xlsx")])
    com_planilha = PastaDeNotas("f1-planilha", [(n.nome, n.conteudo) for n in notas] +
                                [("planilha.xml", Ler(os.path.join(previa, "p.xlsx")))])
    link = PastaDeSaida("f1-link")
    os.symlink(os.path.join(com_planilha, "planilha.xml"), os.path.join(link, "saida.xlsx"))
    zipado = Zip(os.path.join(TRABALHO, "entradas", "f1-zip", "notas.zip"),
                 [(n.nome, n.conteudo) for n in notas])
    recusa = "Aviso: A planilha não pode ser gravada em \"%s\": "
    nota = os.path.join(pasta, notas[0].nome)
    casos = [
        ("uma nota lida", pasta, os.path.dirname(nota), os.path.basename(nota),
         recusa % nota + "esse arquivo já existe e não é uma planilha do Excel, e foi mantido "
         "como estava. Apague-o ou escolha outro nome para a planilha."),
        ("uma planilha .xlsx de verdade lida como documento", com_planilha, com_planilha,
         "planilha.xml", recusa % os.path.join(com_planilha, "planilha.xml") +
         "esse arquivo é o documento \"%s\", lido nesta conversão. Escolha outro nome para a "
         "planilha." % os.path.join(com_planilha, "planilha.xml")),
        ("um link para o documento acima", com_planilha, link, "saida.xlsx",
         recusa % os.path.join(link, "saida.xlsx") + "esse arquivo é o documento \"%s\", lido "
         "nesta conversão." % os.path.join(com_planilha, "planilha.xml")),
        ("o ZIP lido (--xml notas.zip)", zipado, os.path.dirname(zipado), "notas.zip",
         recusa % zipado + "esse arquivo é o arquivo compactado \"%s\", lido nesta conversão."
         % zipado),
        ("o banco Banco/database.sqlite", pasta, os.path.dirname(Banco(cli)), "database.sqlite",
         recusa % Banco(cli) + "esse arquivo é o banco de dados do Tavolux. Escolha outro nome "
         "para a planilha."),
        ("o próprio tavolux-cli", pasta, os.path.dirname(cli), "tavolux-cli",
         recusa % cli + "esse arquivo é o próprio programa. Escolha outro nome para a "
         "planilha."),
    ]
    for entrada, xml, pasta_saida, nome, mensagem in casos:
        r, e = Linha("1", "--saida = " + entrada, cli, ["--xml", xml], 1, [mensagem],
                     entradas=[pasta, com_planilha, link, zipado, Banco(cli)], saida=pasta_saida,
                     nome_saida=nome, vezes=1, mostrar=mensagem.split(": ", 2)[2])
        if len(e.linhas) != 1:
            r.Falhou("saída de erro além da recusa: %r" % e.linhas[:3])
        # The installation still works.
        depois = Executar(cli, ["--xml", pasta, "--saida",
                                os.path.join(PastaDeSaida("f1-depois-%d" % len(RESULTADOS)),
                                             "ok.xlsx")])
        if depois.rc != 0:
            r.Falhou("a execução seguinte falhou (%s): %s" % (depois.rc, depois.linhas[:2]))


def Falha2():
    notas = Base()
    cli = Instalar("f2")
    primeira = notas[0]
    casos = [
        ("EF BF BF cru em xNome", b"Loja \xef\xbf\xbf",
         "caractere U+FFFF não é permitido em XML"),
        ("EF BF BE cru em xNome", b"Loja \xef\xbf\xbe",
         "caractere U+FFFE não é permitido em XML"),
        ("&#xFFFE; em xNome", b"Loja &#xFFFE;", "a referência \"&#xFFFE;\" representa o caractere "
         "U+FFFE, que não é permitido em XML"),
        ("&#65535; em xNome", b"Loja &#65535;", "a referência \"&#65535;\" representa o caractere "
         "U+FFFF, que não é permitido em XML"),
    ]
    for i, (entrada, texto, motivo) in enumerate(casos):
        pasta = PastaDeNotas("f2-%d" % i, [(primeira.nome, primeira.Trocar(b"xNome", texto))] +
                             [(n.nome, n.conteudo) for n in notas[1:]])
        mensagem = ("Tavolux: Ocorreu um erro: O arquivo \"%s\" não é um XML válido: %s "
                    "(linha 1, coluna " % (os.path.join(pasta, primeira.nome), motivo))
        Linha("2", entrada, cli, ["--xml", pasta], 0, [mensagem], Esperada(notas[1:]), [pasta],
              mostrar=motivo)
    # Names: a file, and a member of a ZIP, with U+FFFF.
    nome = primeira.nome.replace("-nfe", "-\uffff")
    pasta = PastaDeNotas("f2-nome", [(nome, primeira.conteudo)] +
                         [(n.nome, n.conteudo) for n in notas[1:]])
    mostrado = os.path.join(pasta, nome).replace("\uffff", "\ufffd")
    aviso = ("Tavolux: O nome \"%s\" tem caracteres que não podem ir para a planilha e aparece "
             "com \"\ufffd\" no lugar deles; o conteúdo é lido normalmente." % mostrado)
    arquivos = [(nome.replace("\uffff", "\ufffd"), "Notas Autorizadas")] + \
        [(n.nome, "Notas Autorizadas") for n in notas[1:]]
    Linha("2", "nome de arquivo com U+FFFF", cli, ["--xml", pasta, "--arquivos"], 0, [aviso],
          Esperada(notas, arquivos=arquivos), [pasta], vezes=1, mostrar=aviso)
    zipado = Zip(os.path.join(TRABALHO, "entradas", "f2-membro", "m.zip"),
                 [(nome, primeira.conteudo)] + [(n.nome, n.conteudo) for n in notas[1:]])
    mostrado = (zipado + "/" + nome).replace("\uffff", "\ufffd")
    aviso = ("Tavolux: O nome \"%s\" tem caracteres que não podem ir para a planilha e aparece "
             "com \"\ufffd\" no lugar deles; o conteúdo é lido normalmente." % mostrado)
    arquivos = [("m.zip/" + a, r) for a, r in arquivos]
    Linha("2", "membro de ZIP com U+FFFF", cli,
          ["--xml", os.path.dirname(zipado), "--subpastas", "--arquivos"], 0, [aviso],
          Esperada(notas, arquivos=arquivos), [zipado], vezes=1, mostrar=aviso)


def Falha3():
    """A solid 7z and a ZIP of a few hundred notes in shuffled order, with all
    cores, each within 60 s and the same rows as the folder."""
    cli = Instalar("f3")
    pasta = Gerar(os.path.join(TRABALHO, "entradas", "f3", "pasta"), 300, 7)
    notas = NotasDe(pasta)
    ordem = [n.nome for n in notas]
    random.Random(3).shuffle(ordem)
    lista = os.path.join(TRABALHO, "entradas", "f3", "lista")
    Gravar(lista, "\n".join(ordem) + "\n")
    sete = os.path.join(TRABALHO, "entradas", "f3", "notas.7z")
    subprocess.run(["bsdtar", "--format", "7zip", "-cf", sete, "-T", lista], cwd=pasta,
                   check=True)
    zipado = Zip(os.path.join(TRABALHO, "entradas", "f3", "notas.zip"),
                 [(n, Ler(os.path.join(pasta, n))) for n in ordem])
    grades = {}
    for nome, entrada in (("pasta", pasta), ("7z", sete), ("zip", zipado)):
        r = Resultado("3", "%s de 300 notas%s, todos os núcleos (%d)" % (
            nome, "" if nome == "pasta" else " embaralhadas", os.cpu_count()),
            "--xml " + os.path.basename(entrada), 0, "(só o fim salvo), < 60 s")
        saida = PastaDeSaida("f3-" + nome)
        antes = Retrato(entrada)
        e = Executar(cli, ["--xml", entrada, "--saida", os.path.join(saida, "p.xlsx")],
                     limite_s=60)
        r.rc_visto = e.rc
        r.nota = "%.2f s" % e.segundos
        if e.rc != 0:
            r.Falhou("código %s" % e.rc)
        if e.linhas != list(FIM_SALVO):
            r.Falhou("saída de erro: %r" % e.linhas[:3])
        ConferirSaidaDeErro(r, e)
        ConferirBanco(r, cli)
        ConferirDisco(r, antes, Retrato(entrada), saida, ["p.xlsx"])
        if os.path.isfile(os.path.join(saida, "p.xlsx")):
            grades[nome] = ConferirPlanilha(r, os.path.join(saida, "p.xlsx"), Esperada(notas))
            if nome != "pasta" and grades.get("pasta") is not None and grades[nome] is not None:
                for folha in FOLHAS_DE_NOTA[:2]:
                    if grades[nome].get(folha) != grades["pasta"].get(folha):
                        r.Falhou("%s difere da pasta, linha a linha" % folha)
        RESULTADOS.append(r)


def Falha4():
    """libarchive's RAR5 test archive whose headers never end, beside a good
    note, under an address-space limit."""
    notas = Base()
    cli = Instalar("f4")
    origem = os.path.join(ARGS.libarchive,
                          "test_read_format_rar5_bad_window_sz_in_mltarc_file.rar")
    if not os.path.isfile(origem):
        r = Resultado("4", "RAR5 da libarchive", "--subpastas", 0, "")
        r.Falhou("falta %s: rode scripts/bootstrap (scripts/lib/testes-libarchive)" % origem)
        RESULTADOS.append(r)
        return
    pasta = PastaDeNotas("f4", [(notas[0].nome, notas[0].conteudo), ("ruim.rar", Ler(origem))])
    mensagem = ("Tavolux: Ocorreu um erro: O arquivo compactado \"%s\" está danificado ou "
                "incompleto e não foi lido." % os.path.join(pasta, "ruim.rar"))
    prefixo = [] if ASAN else ["prlimit", "--as=%d" % (1 << 30)]
    r, e = Linha("4", "RAR5 de cabeçalhos sem fim + 1 nota", cli, ["--xml", pasta, "--subpastas"],
                 0, [mensagem], Esperada(notas[:1]), [pasta], prefixo=prefixo,
                 opcoes="--subpastas" + ("" if ASAN else "; prlimit --as=1 GiB"),
                 limite_kb=1024 * 1024, mostrar=mensagem)
    mensagens = [l for l in e.linhas if l not in FIM_SALVO]
    if mensagens != [mensagem]:
        r.Falhou("esperada uma mensagem só: %r" % [m[:100] for m in mensagens[:4]])
    r.nota = "%.2f s" % e.segundos + (", pico de %d MB" % (e.pico_kb // 1024)
                                      if e.pico_kb >= 1024 else "")
    if ASAN:
        r.nota += "; ASan: sem --as, memória vigiada (1 GB)"


def Seiscentas():
    """600 generated notes: more rows than the save writes in one batch."""
    pasta = os.path.join(TRABALHO, "entradas", "seiscentas")
    if not os.path.isdir(pasta):
        Gerar(pasta, 600, 4)
    return pasta


def Falha5():
    """Threads that cannot be created: a process limit for an ordinary user,
    and an address-space limit."""
    cli = Instalar("f5")
    pasta = Seiscentas()
    notas = NotasDe(pasta)
    if os.geteuid() != 0:
        r = Resultado("5", "--nproc (usuário comum)", "", 0, "")
        r.Falhou("precisa de root para rodar como outro usuário (setpriv)")
        RESULTADOS.append(r)
    else:
        AbertoParaTodos(pasta, os.path.dirname(cli))
        for n in (1, 2):
            uid = UsuarioLivre()
            saida = PastaDeSaida("f5-nproc%d" % n)
            ambiente = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"} \
                if ASAN else None
            r, e = Linha("5", "600 notas, uid %d sem outro processo, nproc=%d" % (uid, n), cli,
                         ["--xml", pasta], 0, [], Esperada(notas), [pasta], saida=saida,
                         prefixo=["prlimit", "--nproc=%d" % n] + ComoUsuario(uid),
                         ambiente=ambiente, opcoes="prlimit --nproc=%d; setpriv" % n,
                         mostrar="(só o fim salvo)")
            if e.linhas != list(FIM_SALVO):
                r.Falhou("saída de erro: %r" % [l[:120] for l in e.linhas[:3]])
    if ASAN:
        r = Resultado("5", "600 notas, prlimit --as=500 MB", "", 0, "")
        r.nota = "não se aplica: ASan reserva terabytes de espaço de endereços"
        RESULTADOS.append(r)
        return
    r, e = Linha("5", "600 notas, prlimit --as=500 MB", cli, ["--xml", pasta], 0, [],
                 Esperada(notas), [pasta], prefixo=["prlimit", "--as=500000000"],
                 opcoes="prlimit --as=500000000", mostrar="(só o fim salvo)")
    if e.linhas != list(FIM_SALVO):
        r.Falhou("saída de erro: %r" % [l[:120] for l in e.linhas[:3]])


def MuitosItens(nota, vezes):
    """The note with its items repeated `vezes` times, renumbered."""
    inicio = nota.index(b"<det nItem=")
    fim = nota.index(b"<total>")
    itens = re.findall(rb'<det nItem="[0-9]+">.*?</det>', nota[inicio:fim], re.S)
    novos = []
    for k in range(vezes):
        for item in itens:
            novos.append(re.sub(rb'^<det nItem="[0-9]+">',
                                b'<det nItem="%d">' % (len(novos) + 1), item))
    return nota[:inicio] + b"".join(novos) + nota[fim:]


def SemAbortar(r, e, cli, saida, notas, nome="p.xlsx"):
    """Memory that runs out: exit 0 with a valid workbook where every note is
    a row or named in a message, or exit 1 with no workbook; never an abort,
    "erro desconhecido" or a library's English."""
    ConferirSaidaDeErro(r, e)
    if e.rc == 127 and not e.linhas:
        return "não carregou"
    if any("erro desconhecido" in l for l in e.linhas):
        r.Falhou("\"erro desconhecido\" sem nome de arquivo: %r" % e.linhas[:2])
    caminho = os.path.join(saida, nome)
    if e.rc == 0:
        texto = "\n".join(e.linhas)
        grades = GradesOpenpyxl(caminho) if os.path.isfile(caminho) else {}
        folha = grades.get("Notas Autorizadas", [])
        chaves = {str(l[7]).replace("-", "") for l in folha[1:] if l and l[7]}
        presentes = [n for n in notas if n.chave in chaves]
        for n in notas:
            if n.chave not in chaves and n.nome not in texto:
                r.Falhou("nota %s fora da planilha sem mensagem" % n.nome[-12:])
        ConferirPlanilha(r, caminho, Esperada(presentes))
        return "0, %d de %d notas" % (len(presentes), len(notas))
    if e.rc == 1:
        if os.listdir(saida):
            r.Falhou("código 1 e a pasta de saída tem %r" % os.listdir(saida))
        return "1"
    r.Falhou("código %s: %r" % (e.rc, [l[:120] for l in e.linhas[:3]]))
    return str(e.rc)


def Falha6():
    """Three notes of many items in one folder with --itens, under an address
    space a few times one note's need; and tight limits, which must never
    abort."""
    cli = Instalar("f6")
    gerada = Gerar(os.path.join(TRABALHO, "entradas", "f6-geradas"), 3, 9, "--itens", "990-990")
    grandes = [(n.nome, MuitosItens(n.conteudo, 5)) for n in NotasDe(gerada)]
    tres = PastaDeNotas("f6-tres", grandes)
    uma = PastaDeNotas("f6-uma", grandes[:1])
    pequena = PastaDeNotas("f6-pequena", [(n.nome, n.conteudo) for n in Base()[:1]])
    notas = NotasDe(tres)
    mb = sum(len(c) for _, c in grandes) / 3 / 1e6
    if ASAN:
        r, e = Linha("6", "3 notas de %.1f MB (4950 itens)" % mb, cli, ["--xml", tres, "--itens"],
                     0, [], Esperada(notas), [tres], opcoes="--itens", mostrar="(só o fim salvo)",
                     limite_kb=3 * 1024 * 1024)
        r.nota = "ASan: sem --as, memória vigiada (3 GB); pico %d MB" % (e.pico_kb // 1024)
        r = Resultado("6", "--as apertado, de 70 a 300 MB", "", 0, "")
        r.nota = "não se aplica: ASan reserva terabytes de espaço de endereços"
        RESULTADOS.append(r)
        return

    def Minimo(pasta):
        """The smallest address space, by 10 MB, from which the folder's run
        writes its workbook with every note three steps in a row (the threads
        started, hence the space taken, vary from run to run)."""
        seguidos = 0
        for mega in range(60, 2001, 10):
            saida = PastaDeSaida("f6-minimo-%d-%s" % (mega, os.path.basename(pasta)))
            e = Executar(cli, ["--xml", pasta, "--itens", "--saida", os.path.join(saida, "p.xlsx")],
                         prefixo=["prlimit", "--as=%d" % (mega * 1000000)])
            seguidos = seguidos + 1 if e.rc == 0 and e.linhas == list(FIM_SALVO) else 0
            if seguidos == 3:
                return mega - 20
        return None

    base, uma_nota = Minimo(pequena), Minimo(uma)
    if base is None or uma_nota is None:
        r = Resultado("6", "3 notas de %.1f MB" % mb, "--itens", 0, "")
        r.Falhou("nem 2 GB bastaram para uma nota (%s, %s)" % (base, uma_nota))
        RESULTADOS.append(r)
        return
    limite = base + 3 * (uma_nota - base)
    saida = PastaDeSaida("f6-tres")
    r = Resultado("6", "3 notas de %.1f MB (4950 itens) na mesma pasta" % mb,
                  "--itens; prlimit --as=%d MB" % limite, 0, "(só o fim salvo)")
    antes = Retrato(tres)
    e = Executar(cli, ["--xml", tres, "--itens", "--saida", os.path.join(saida, "p.xlsx")],
                 prefixo=["prlimit", "--as=%d" % (limite * 1000000)])
    r.rc_visto = e.rc
    r.nota = ("o programa sozinho: %d MB; com uma nota: %d MB; limite = %d + 3 × %d"
              % (base, uma_nota, base, uma_nota - base))
    if e.rc != 0 or e.linhas != list(FIM_SALVO):
        r.Falhou("código %s, saída de erro %r" % (e.rc, [l[:120] for l in e.linhas[:4]]))
    SemAbortar(r, e, cli, saida, notas)
    ConferirBanco(r, cli)
    ConferirDisco(r, antes, Retrato(tres), saida, ["p.xlsx"] if e.rc == 0 else [])
    RESULTADOS.append(r)

    # Tight limits, where memory may truly run out.
    pasta = Seiscentas()
    notas = NotasDe(pasta)
    r = Resultado("6", "600 notas sob --as de 70 a 300 MB, de 5 em 5", "prlimit --as", "0 ou 1",
                  "0 com as notas ou nomeadas, ou 1; nunca abortar")
    vistos = []
    for mega in range(70, 301, 5):
        saida = PastaDeSaida("f6-apertado-%d" % mega)
        e = Executar(cli, ["--xml", pasta, "--saida", os.path.join(saida, "p.xlsx")],
                     prefixo=["prlimit", "--as=%d" % (mega * 1000000)])
        antes = len(r.problemas)
        desfecho = SemAbortar(r, e, cli, saida, notas)
        for i in range(antes, len(r.problemas)):
            r.problemas[i] = "%d MB: %s" % (mega, r.problemas[i])
        vistos.append("%d:%s" % (mega, desfecho.split(",")[0]))
    ConferirBanco(r, cli)
    r.rc_visto = "/".join(sorted({v.split(":")[1] for v in vistos}))
    r.nota = " ".join(vistos)
    RESULTADOS.append(r)


def SegurarBanco(banco, modo, segundos):
    """Another program holding the store: returns once it holds it."""
    codigo = ("import sqlite3, sys, time\n"
              "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=0)\n"
              "c.execute(sys.argv[2]); c.execute('SELECT count(*) FROM NotasXML').fetchone()\n"
              "print('preso', flush=True); time.sleep(float(sys.argv[3])); c.execute('COMMIT')\n")
    processo = subprocess.Popen(["/usr/bin/python3", "-c", codigo, banco, modo, str(segundos)],
                                stdout=subprocess.PIPE, text=True)
    if processo.stdout.readline().strip() != "preso":
        raise RuntimeError("o banco não foi preso")
    return processo


def Falha7():
    """Three runs at once on one installation beside a program holding the
    store's write lock (and then its exclusive lock) for 2 s."""
    cli = Instalar("f7")
    pasta = Gerar(os.path.join(TRABALHO, "entradas", "f7"), 100, 3)
    notas = NotasDe(pasta)
    for modo in ("BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"):
        r = Resultado("7", "3 execuções juntas + sqlite3 com %s por 2 s" % modo,
                      "--xml (100 notas)", "0/0/0", "(só o fim salvo) nas três")
        antes = Retrato(pasta)
        segurando = SegurarBanco(Banco(cli), modo, 2)
        resultados = [None] * 3
        saidas = [PastaDeSaida("f7-%s-%d" % (modo.split()[1], i)) for i in range(3)]

        def Uma(i):
            resultados[i] = Executar(cli, ["--xml", pasta, "--saida",
                                           os.path.join(saidas[i], "p.xlsx")])

        threads = [threading.Thread(target=Uma, args=(i,)) for i in range(3)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        segurando.wait()
        codigos = []
        for i, e in enumerate(resultados):
            codigos.append(str(e.rc))
            if e.rc != 0 or e.linhas != list(FIM_SALVO):
                r.Falhou("execução %d: código %s, %r" % (i, e.rc,
                                                        [l[:120] for l in e.linhas[:3]]))
            ConferirSaidaDeErro(r, e)
            ConferirDisco(r, {}, {}, saidas[i], ["p.xlsx"])
            if os.path.isfile(os.path.join(saidas[i], "p.xlsx")):
                ConferirPlanilha(r, os.path.join(saidas[i], "p.xlsx"), Esperada(notas))
        r.rc_visto = "/".join(codigos)
        r.nota = "mais lenta: %.1f s" % max(e.segundos for e in resultados)
        ConferirBanco(r, cli)
        ConferirDisco(r, antes, Retrato(pasta), None, [])
        conexao = sqlite3.connect("file:%s?mode=ro" % Banco(cli), uri=True)
        if conexao.execute("SELECT count(*) FROM NotasXML").fetchone()[0] == 0:
            r.Falhou("o banco ficou sem as notas das execuções")
        conexao.close()
        RESULTADOS.append(r)


def Falha8():
    """A solid 7z whose padding before a note passes the 4 GiB an archive may
    decompress: it stops at once, and the good note beside it is written."""
    notas = Base()
    cli = Instalar("f8")
    fonte = os.path.join(TRABALHO, "entradas", "f8-fonte")
    os.makedirs(fonte)
    enchimento = os.path.join(fonte, "a-enchimento.bin")
    with open(enchimento, "wb") as f:
        f.truncate(4400 * 1000 * 1000)  # sparse: 4.4 GB of zeros, past 4 GiB
    Gravar(os.path.join(fonte, "b-nota.xml"), notas[1].conteudo)
    pasta = PastaDeNotas("f8", [(notas[0].nome, notas[0].conteudo)])
    sete = os.path.join(pasta, "grande.7z")
    inicio = time.monotonic()
    subprocess.run(["7z", "a", "-bd", "-m0=lzma2", "-mx=1", "-mmt=on", "-ms=on", sete,
                    "a-enchimento.bin", "b-nota.xml"], cwd=fonte, check=True,
                   stdout=subprocess.DEVNULL)
    os.remove(enchimento)
    feito = time.monotonic() - inicio
    inicio = time.monotonic()
    subprocess.run(["7z", "t", "-bd", sete], check=True, stdout=subprocess.DEVNULL)
    descompactar = time.monotonic() - inicio
    mensagem = ("Tavolux: Ocorreu um erro: \"%s/b-nota.xml\" não foi lido: o arquivo compactado "
                "\"%s\" passa de 4 GB descompactados, o limite de um arquivo compactado, e o "
                "restante dele também não foi lido." % (sete, sete))
    r, e = Linha("8", "7z sólido: 4,4 GB de zeros, depois 1 nota; 1 nota ao lado", cli,
                 ["--xml", pasta, "--subpastas"], 0,
                 [mensagem], Esperada(notas[:1]), [pasta], vezes=1, mostrar=mensagem)
    r.nota = ("%.2f s; o 7z: %.1f MB, descompactá-lo: %.1f s (7z t, todos os núcleos), "
              "feito em %.1f s" % (e.segundos, os.path.getsize(sete) / 1e6, descompactar, feito))
    if e.segundos > max(1.0, descompactar / 4):
        r.Falhou("levou %.2f s, perto de descompactar (%.1f s)" % (e.segundos, descompactar))


def Falha9():
    """A sub-folder past the system's path limit, made level by level."""
    notas = Base()
    cli = Instalar("f9")
    pasta = PastaDeNotas("f9", [(notas[0].nome, notas[0].conteudo)])
    nivel = "p" * 200
    fd = os.open(pasta, os.O_RDONLY | os.O_DIRECTORY)
    comprimento = len(pasta)
    while comprimento < 4200:
        os.mkdir(nivel, dir_fd=fd)
        proximo = os.open(nivel, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = proximo
        comprimento += len(nivel) + 1
    d = os.open(notas[1].nome, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
    os.write(d, notas[1].conteudo)
    os.close(d)
    os.close(fd)
    fragmento = ": o nome é longo demais; se for uma pasta, os documentos dela não foram lidos."
    r, e = Linha("9", "subpasta de %d caracteres com uma nota, 1 nota acima" % comprimento, cli,
                 ["--xml", pasta, "--subpastas"], 0,
                 ["Tavolux: Ocorreu um erro: Não foi possível ler \"%s/%s" % (pasta, nivel),
                  fragmento], Esperada(notas[:1]), [pasta], vezes=1, mostrar=fragmento[2:])
    subprocess.run(["rm", "-rf", os.path.join(pasta, nivel)], check=True)


def Falha10():
    """A member name of 40,000 characters keeps its document's row on
    "Arquivos", cut to a cell, with a message naming the file."""
    notas = Base()
    cli = Instalar("f10")
    longo = "p" * 39994
    zipado = Zip(os.path.join(TRABALHO, "entradas", "f10", "lote.zip"),
                 [(longo + "/a.xml", notas[0].conteudo), ("b.xml", notas[1].conteudo)])
    pasta = os.path.dirname(zipado)
    mensagem = ("Tavolux: O campo \"Arquivo\" do arquivo \"%s/%s/a.xml\" tem mais de 32767 "
                "caracteres, o limite de uma célula, e foi cortado." % (zipado, longo))
    cortado = ("lote.zip/" + longo)[:32767]
    r, e = Linha("10", "membro de ZIP de 40.000 caracteres + 1 nota", cli,
                 ["--xml", pasta, "--subpastas", "--arquivos"], 0, [mensagem],
                 Esperada(notas[:2], arquivos=[(cortado, "Notas Autorizadas"),
                                               ("lote.zip/b.xml", "Notas Autorizadas")]),
                 [pasta], vezes=1, mostrar="O campo \"Arquivo\" … tem mais de 32767 caracteres")
    caminho = os.path.join(TRABALHO, "saidas", "f10-%d" % (len(RESULTADOS) - 1), "planilha.xlsx")
    if os.path.isfile(caminho):
        linhas = GradesOpenpyxl(caminho)["Arquivos"][1:]
        if not any(l[0] == cortado for l in linhas):
            r.Falhou("a linha do nome longo não tem o nome cortado em 32767 caracteres")


def Falha11():
    notas = Base()
    cli = Instalar("f11")
    primeira = notas[0]
    casos = [("&#0;", "representa o caractere U+0000, que não é permitido em XML"),
             ("&#1;", "representa o caractere U+0001, que não é permitido em XML"),
             ("&#x1F;", "representa o caractere U+001F, que não é permitido em XML"),
             ("&#99999999999999999999;", "passa de U+10FFFF, o último caractere Unicode"),
             ("&#x110000;", "passa de U+10FFFF, o último caractere Unicode"),
             ("&#xD800;", "representa o caractere U+D800, que não é permitido em XML")]
    for i, (ref, motivo) in enumerate(casos):
        pasta = PastaDeNotas("f11-%d" % i, [(primeira.nome, primeira.Trocar(
            b"xNome", b"Loja " + ref.encode() + b" Ltda"))] + [(n.nome, n.conteudo)
                                                            for n in notas[1:]])
        mensagem = ("Tavolux: Ocorreu um erro: O arquivo \"%s\" não é um XML válido: a "
                    "referência \"%s\" %s (linha 1, coluna "
                    % (os.path.join(pasta, primeira.nome), ref, motivo))
        Linha("11", ref + " em xNome", cli, ["--xml", pasta], 0, [mensagem], Esperada(notas[1:]),
              [pasta], vezes=1, mostrar="\"%s\" %s" % (ref, motivo))


def Falha12():
    notas = Base()
    cli = Instalar("f12")
    primeira = notas[0]
    for i, valor in enumerate(["1E5", " 10.00 ", "+5.00", ".5", "5.", "0000012.50"]):
        pasta = PastaDeNotas("f12-%d" % i, [(primeira.nome, primeira.Trocar(
            b"vNF", valor.encode()))] + [(n.nome, n.conteudo) for n in notas[1:]])
        lidas = NotasDe(pasta)
        mensagem = "Tavolux: Erro ao converter %s para um número." % valor
        Linha("12", "vNF %r" % valor, cli, ["--xml", pasta], 0, [mensagem],
              Esperada(lidas, texto_em=[primeira.chave]), [pasta], vezes=1,
              mostrar=mensagem[9:] + " (fora dos totais)")


def Falha13():
    notas = Base()
    cli = Instalar("f13")
    pasta = PastaDeNotas("f13", [(n.nome, n.conteudo) for n in notas])
    for tamanho in (244, 250, 255):
        nome = "a" * (tamanho - 5) + ".xlsx"
        Linha("13", "nome de saída de %d bytes" % tamanho, cli, ["--xml", pasta], 0, [],
              Esperada(notas), [pasta], nome_saida=nome, mostrar="(só o fim salvo)",
              opcoes="--saida %s…xlsx" % nome[:3], dois_locales=tamanho == 255)
    nome = "a" * 251 + ".xlsx"
    Linha("13", "nome de saída de 256 bytes (passa do limite)", cli, ["--xml", pasta], 1,
          ["o nome é longo demais."], None, [pasta], nome_saida=nome, vezes=1,
          opcoes="--saida aaa…xlsx")


def Falha14():
    notas = Base()
    cli = Instalar("f14")
    base = os.path.join(TRABALHO, "entradas", "f14")
    with tempfile.TemporaryDirectory() as t:
        Zip(os.path.join(t, "z.zip"), [("x.xml", notas[0].conteudo), ("y.xml", notas[1].conteudo)])
        dois = MudarNoDiretorio(Ler(os.path.join(t, "z.zip")), "y.xml",
                                lambda d, i: struct.pack_into("<I", d, i + 42, 0))
    mesmo = os.path.join(base, "a", "mesmo-lugar.zip")
    Gravar(mesmo, dois)
    mensagem = ("Tavolux: Ocorreu um erro: \"%s/y.xml\" está danificado dentro do arquivo "
                "compactado e não foi lido." % mesmo)
    Linha("14", "ZIP: a entrada de y.xml aponta o cabeçalho de x.xml", cli,
          ["--xml", os.path.dirname(mesmo), "--subpastas", "--arquivos"], 0, [mensagem],
          Esperada(notas[:1], arquivos=[("mesmo-lugar.zip/x.xml", "Notas Autorizadas"),
                                        ("mesmo-lugar.zip/y.xml", "erro")]),
          [mesmo], vezes=1, mostrar=mensagem)
    link = zipfile.ZipInfo("link.xml")
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    com_link = Zip(os.path.join(base, "b", "link.zip"),
                   [(link, b"/etc/passwd"), ("ok.xml", notas[2].conteudo)])
    mensagem = ("Tavolux: Ocorreu um erro: \"%s/link.xml\" não é um arquivo comum dentro do "
                "arquivo compactado (é um link ou outro tipo de entrada) e não foi lido."
                % com_link)
    Linha("14", "ZIP: membro link simbólico chamado link.xml", cli,
          ["--xml", os.path.dirname(com_link), "--subpastas", "--arquivos"], 0, [mensagem],
          Esperada(notas[2:], arquivos=[("link.zip/link.xml", "erro"),
                                        ("link.zip/ok.xml", "Notas Autorizadas")]),
          [com_link], vezes=1, mostrar=mensagem)


def Falha15():
    notas = Base()
    cli = Instalar("f15")
    nomes = {"esc": "esc\x1b[2Jlimpa.xml", "cr": "cr\rvolta.xml", "lf": "lf\nquebra.xml"}
    pasta = PastaDeNotas("f15", [(n, b"isto n\xc3\xa3o \xc3\xa9 XML") for n in nomes.values()] +
                         [(notas[0].nome, notas[0].conteudo)])
    invalido = "Tavolux: Ocorreu um erro: O arquivo \"%s\" não é um XML válido"
    Linha("15", "arquivos com ESC[2J, CR e LF no nome", cli, ["--xml", pasta], 0, [
        invalido % (pasta + "/esc\ufffd[2Jlimpa.xml"),
        "Tavolux: O nome \"%s/esc\ufffd[2Jlimpa.xml\" tem caracteres que não podem ir" % pasta,
        invalido % (pasta + "/cr\\rvolta.xml"), invalido % (pasta + "/lf\\nquebra.xml")],
        Esperada(notas[:1]), [pasta], vezes=1, mostrar="esc\ufffd[2Jlimpa.xml, cr\\rvolta.xml, "
        "lf\\nquebra.xml")
    zipado = Zip(os.path.join(TRABALHO, "entradas", "f15-zip", "m.zip"),
                 [("membro\x1b[31m\rvermelho.xml", b"isto n\xc3\xa3o \xc3\xa9 XML"),
                  (notas[1].nome, notas[1].conteudo)])
    Linha("15", "membro de ZIP com ESC[31m e CR no nome", cli,
          ["--xml", os.path.dirname(zipado), "--subpastas"], 0,
          [invalido % (zipado + "/membro\ufffd[31m\\rvermelho.xml")], Esperada(notas[1:2]),
          [zipado], vezes=1, mostrar="membro\ufffd[31m\\rvermelho.xml")
    saida = PastaDeSaida("f15-saida")
    faltando = "nao-existe\x1b[2J\r\n"
    Linha("15", "--saida numa pasta com ESC[2J, CR e LF que não existe", cli,
          ["--xml", os.path.join(TRABALHO, "base")], 1,
          ["Tavolux: A pasta \"%s/nao-existe\\x1b[2J\\r\\n\" não existe." % saida], None, [],
          saida=saida, nome_saida=faltando + "/p.xlsx", vezes=1, opcoes="--saida …",
          mostrar="A pasta \"…/nao-existe\\x1b[2J\\r\\n\" não existe.")


VPTR_DO_UBSAN = re.compile(r"runtime error: member (call on|access within) address 0x[0-9a-f]+ "
                           r"which does not point to an object of type")


def SemVptrDoUbsan(e):
    """The run's stderr without UBSan's reports of an "invalid vptr": its own
    check reads the vtable through a pipe (sanitizer_common's
    IsAccessibleMemoryRange), which cannot be made when the descriptors run
    out, and then calls any object's vptr invalid."""
    linhas, pulando, tirados = [], False, 0
    for linha in e.erro.decode("utf-8", "replace").split("\n"):
        if VPTR_DO_UBSAN.search(linha):
            pulando, tirados = True, tirados + 1
            continue
        if pulando:
            pulando = linha != ""
            continue
        if not linha.startswith("SUMMARY: UndefinedBehaviorSanitizer"):
            linhas.append(linha)
    e.erro = "\n".join(linhas).encode()
    e.linhas = e.erro.decode().splitlines()
    return tirados


def Falha16(em_segundo_plano):
    notas = Base()
    pasta = PastaDeNotas("f16", [(n.nome, n.conteudo) for n in notas])
    # Not a database.
    cli = Instalar("f16-lixo")
    Gravar(Banco(cli), "isto não é um banco de dados\n")
    mensagem = ("Tavolux: Não foi possível abrir o banco de dados %s: o arquivo não é um banco "
                "de dados." % Banco(cli))
    r, e = Linha("16", "banco trocado por um texto", cli, ["--xml", pasta], 1, [mensagem], None,
                 [pasta, Banco(cli)], vezes=1, mostrar=mensagem)
    r.problemas = [p for p in r.problemas if not p.startswith("banco inválido")]
    if e.linhas != [mensagem]:
        r.Falhou("esperada só a mensagem do banco: %r" % [l[:100] for l in e.linhas])
    # Not readable by the user who runs the program.
    if os.geteuid() == 0:
        cli = Instalar("f16-fechado")
        AbertoParaTodos(pasta, os.path.dirname(cli))
        os.chmod(Banco(cli), 0)
        mensagem = ("Tavolux: Não foi possível abrir o banco de dados %s: permissão negada."
                    % Banco(cli))
        r, e = Linha("16", "banco sem permissão (chmod 000, usuário comum)", cli,
                     ["--xml", pasta], 1, [mensagem], None, [pasta, Banco(cli)],
                     prefixo=ComoUsuario(UsuarioLivre()), vezes=1, mostrar=mensagem)
        r.problemas = [p for p in r.problemas if not p.startswith("banco inválido")]
        if e.linhas != [mensagem]:
            r.Falhou("esperada só a mensagem do banco: %r" % [l[:100] for l in e.linhas])
        os.chmod(Banco(cli), 0o644)
    # Few descriptors: the reading or the save fails, in Portuguese, once.
    cli = Instalar("f16-nofile")
    r = Resultado("16", "3 notas com prlimit --nofile de 8 a 16", "prlimit --nofile", "0 ou 1",
                  "«Não foi possível…: há arquivos abertos demais», uma vez")
    vistos = []
    # Under the sanitizers a run that met UBSan's false report ended there
    # (the build does not recover): nothing of it is the program's.
    descartados = 0
    for n in range(8, 17):
        saida = PastaDeSaida("f16-nofile-%d" % n)
        e = Executar(cli, ["--xml", pasta, "--saida", os.path.join(saida, "p.xlsx")],
                     prefixo=["prlimit", "--nofile=%d" % n])
        if ASAN and SemVptrDoUbsan(e):
            descartados += 1
            vistos.append("%d:ubsan" % n)
            continue
        antes = len(r.problemas)
        desfecho = SemAbortar(r, e, cli, saida, notas)
        if e.rc == 1 and not any("há arquivos abertos demais" in l for l in e.linhas):
            r.Falhou("código 1 sem dizer por quê: %r" % e.linhas[:2])
        for i in range(antes, len(r.problemas)):
            r.problemas[i] = "nofile %d: %s" % (n, r.problemas[i])
        vistos.append("%d:%s" % (n, desfecho.split(",")[0]))
    ConferirBanco(r, cli)
    r.rc_visto = "/".join(sorted({v.split(":")[1] for v in vistos} - {"ubsan"}))
    r.nota = " ".join(vistos)
    if descartados:
        r.nota += ("; ubsan: %d execuções paradas pelo falso relato de vptr do UBSan, que sem "
                   "descritores não confere a vtable" % descartados)
    RESULTADOS.append(r)
    # The store held past the wait: started first, beside the other rows.
    cli = Instalar("f16-preso")

    def Preso():
        segurando = SegurarBanco(Banco(cli), "BEGIN EXCLUSIVE", 62)
        try:
            mensagem = ("Tavolux: Não foi possível abrir o banco de dados %s: o arquivo está em "
                        "uso por outro programa há mais de 60 segundos." % Banco(cli))
            r, e = Linha("16", "banco preso (BEGIN EXCLUSIVE) por 62 s", cli, ["--xml", pasta], 1,
                         [mensagem], None, [pasta], vezes=1, mostrar=mensagem)
            if e.linhas != [mensagem]:
                r.Falhou("esperada só a mensagem do banco: %r" % [l[:100] for l in e.linhas])
            r.nota = "%.0f s" % e.segundos
        finally:
            segurando.wait()

    em_segundo_plano.append(threading.Thread(target=Preso))
    em_segundo_plano[-1].start()


def Falha17():
    """A save killed outright leaves its temporary files; the next run that
    saves in that folder removes them."""
    cli = Instalar("f17")
    grande = Gerar(os.path.join(TRABALHO, "entradas", "f17-grande"), 4000, 21)
    pequena = Gerar(os.path.join(TRABALHO, "entradas", "f17-pequena"), 3, 5)
    saida = PastaDeSaida("f17")
    planilha = os.path.join(saida, "relatório.xlsx")
    Executar(cli, ["--xml", pequena, "--saida", planilha])
    anterior = Ler(planilha)
    r = Resultado("17", "kill -9 durante o salvamento de 4000 notas, e outra execução",
                  "--xml; SIGKILL", 0, "(só o fim salvo); os .tavolux.tmp-* apagados")

    def Matar(processo):
        fim = time.monotonic() + 120
        while time.monotonic() < fim and processo.poll() is None:
            if any(n.startswith(".tavolux.tmp-") for n in os.listdir(saida)):
                processo.send_signal(signal.SIGKILL)
                return
            time.sleep(0.001)

    e = Executar(cli, ["--xml", grande, "--saida", planilha], ao_iniciar=Matar)
    deixados = sorted(n for n in os.listdir(saida) if n.startswith(".tavolux.tmp-"))
    if e.rc != -signal.SIGKILL:
        r.Falhou("a execução não foi morta durante o salvamento (código %s)" % e.rc)
    if not deixados:
        r.Falhou("nenhum temporário ficou para trás para a próxima execução remover")
    if Ler(planilha) != anterior:
        r.Falhou("a planilha anterior mudou")
    antes = Retrato(pequena)
    e = Executar(cli, ["--xml", pequena, "--saida", planilha])
    r.rc_visto = e.rc
    r.nota = "%d temporários deixados pela execução morta" % len(deixados)
    if e.rc != 0 or e.linhas != list(FIM_SALVO):
        r.Falhou("código %s, %r" % (e.rc, e.linhas[:3]))
    ConferirSaidaDeErro(r, e)
    ConferirBanco(r, cli)
    ConferirDisco(r, antes, Retrato(pequena), saida, ["relatório.xlsx"])
    ConferirPlanilha(r, planilha, Esperada(NotasDe(pequena)))
    RESULTADOS.append(r)


# ---------------------------------------------------------------- main

def Curto(texto):
    """A message as the table shows it: without the work folder and titles."""
    for antes, depois in ((TRABALHO + "/entradas/", ""), (TRABALHO + "/saidas/", ""),
                          (TRABALHO + "/instalacoes/", ""), (TRABALHO, "…"),
                          ("Tavolux: ", ""), ("Ocorreu um erro: ", ""), ("Aviso: ", "")):
        texto = texto.replace(antes, depois)
    return texto


def Imprimir():
    print("%-4s | %-62s | %-34s | %-7s | %-72s | %s" % (
        "falha", "entrada", "opções", "código", "mensagem", "resultado"))
    for r in RESULTADOS:
        codigo = "%s" % (r.rc_visto if r.rc_visto is not None else "-")
        if r.rc_visto is not None and str(r.rc_visto) != str(r.rc_esperado) and \
                not (r.rc_esperado == "0 ou 1" and set(str(r.rc_visto).split("/")) <= {"0", "1"}):
            codigo += " (≠%s)" % r.rc_esperado
        estado = "FALHOU" if r.problemas else ("ok" if r.rc_visto is not None or not r.nota
                                               else "n/a")
        print("%-5s | %-62s | %-34s | %-7s | %-72s | %s%s" % (
            r.falha, r.entrada[:62], r.opcoes[:34], codigo, Curto(r.mensagem)[:72], estado,
            "  (" + r.nota + ")" if r.nota else ""))
        for p in r.problemas[:10]:
            print("        - " + Curto(p)[:400])
        if len(r.problemas) > 10:
            print("        - … e mais %d" % (len(r.problemas) - 10))


def main():
    global ARGS, TRABALHO, ASAN
    analisador = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    analisador.add_argument("--cli", required=True)
    analisador.add_argument("--banco", required=True)
    analisador.add_argument("--gerar", required=True)
    analisador.add_argument("--libarchive", required=True)
    analisador.add_argument("--so", default="")
    ARGS = analisador.parse_args()
    ASAN = b"__asan_init" in Ler(ARGS.cli)
    TRABALHO = tempfile.mkdtemp(prefix="falhas-do-usuario.")
    os.chmod(TRABALHO, 0o755)
    so = set(ARGS.so.split(",")) - {""}
    inicio = time.monotonic()
    em_segundo_plano = []
    try:
        falhas = [("16", lambda: Falha16(em_segundo_plano)), ("1", Falha1), ("2", Falha2),
                  ("3", Falha3), ("4", Falha4), ("5", Falha5), ("6", Falha6), ("7", Falha7),
                  ("8", Falha8), ("9", Falha9), ("10", Falha10), ("11", Falha11),
                  ("12", Falha12), ("13", Falha13), ("14", Falha14), ("15", Falha15),
                  ("17", Falha17)]
        for numero, funcao in falhas:
            if so and numero not in so:
                continue
            try:
                funcao()
            except Exception as erro:  # the row's own fixture failed: said, the rest go on
                r = Resultado(numero, "(o teste não montou a linha)", "", 0, "")
                r.Falhou("%s: %s" % (type(erro).__name__, erro))
                RESULTADOS.append(r)
        for t in em_segundo_plano:
            t.join()
        ConferirLibreOffice()
        RESULTADOS.sort(key=lambda r: int(r.falha))
        Imprimir()
    finally:
        for t in em_segundo_plano:
            t.join()
        subprocess.run(["rm", "-rf", TRABALHO])
    falharam = [r for r in RESULTADOS if r.problemas]
    print("%d linhas, %d falharam; %d planilhas lidas também pelo LibreOffice; %.0f s%s" % (
        len(RESULTADOS), len(falharam), len(PARA_O_LIBREOFFICE), time.monotonic() - inicio,
        " (ASan)" if ASAN else ""))
    return 1 if falharam else 0


if __name__ == "__main__":
    sys.exit(main())
