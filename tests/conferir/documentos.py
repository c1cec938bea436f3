"""Small NF-e documents for the checker's tests, written out in full so each
test shows what its folder holds."""

NS = "http://www.portalfiscal.inf.br/nfe"

TOTAIS = ("vBC", "vICMS", "vICMSDeson", "vICMSUFDest", "vICMSUFRemet", "vFCP", "vBCST", "vST",
          "vFCPST", "vFCPSTRet", "vProd", "vFrete", "vSeg", "vDesc", "vII", "vIPI", "vIPIDevol",
          "vPIS", "vCOFINS", "vOutro", "vNF")


def Item(n, icms, cfop="5102", prod="", ipi="", ibscbs=""):
    """A det element: `icms` is the group inside ICMS, `prod` extra
    elements of prod."""
    return ("<det nItem=\"%d\"><prod><cProd>P%d</cProd><xProd>Produto %d</xProd>"
            "<NCM>84713012</NCM><CFOP>%s</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
            "<vUnCom>5.5000000000</vUnCom><vProd>11.00</vProd>%s</prod>"
            "<imposto><ICMS>%s</ICMS>%s<PIS><PISOutr><CST>49</CST><vPIS>0.00</vPIS></PISOutr>"
            "</PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>%s</imposto></det>"
            % (n, n, n, cfop, prod, icms, ipi, ibscbs))


def Nota(chave, numero, nome, totais, itens, modelo="55", motivo="Autorizado o uso da NF-e",
         uf="SP", emissao="2024-01-15T10:30:00-03:00", total_extra=""):
    """An nfeProc with its protocol; `totais` maps ICMSTot names to texts
    (the others are 0.00)."""
    icmstot = "".join("<%s>%s</%s>" % (t, totais.get(t, "0.00"), t) for t in TOTAIS)
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<nfeProc xmlns=\"%s\" versao=\"4.00\"><NFe><infNFe Id=\"NFe%s\" versao=\"4.00\">"
            "<ide><cUF>35</cUF><mod>%s</mod><serie>1</serie><nNF>%s</nNF>"
            "<dhEmi>%s</dhEmi></ide>"
            "<emit><CNPJ>12345678000190</CNPJ><xNome>%s</xNome><enderEmit><UF>%s</UF>"
            "</enderEmit></emit>"
            "<dest><CPF>12345678909</CPF><xNome>Cliente</xNome><enderDest><UF>RJ</UF>"
            "</enderDest></dest>%s"
            "<total><ICMSTot>%s</ICMSTot>%s</total></infNFe><Signature/></NFe>"
            "<protNFe versao=\"4.00\"><infProt><cStat>100</cStat><xMotivo>%s</xMotivo>"
            "</infProt></protNFe></nfeProc>"
            % (NS, chave, modelo, numero, emissao, nome, uf, "".join(itens), icmstot,
               total_extra, motivo))


def Evento(chave, tipo, descricao, texto, cstat="135", sequencia="1"):
    """A procEventoNFe with the authority's return."""
    campo = "xCorrecao" if tipo == "110110" else "xJust"
    return ("<procEventoNFe xmlns=\"%s\" versao=\"1.00\"><evento versao=\"1.00\"><infEvento>"
            "<chNFe>%s</chNFe><dhEvento>2024-01-16T08:00:00-03:00</dhEvento>"
            "<tpEvento>%s</tpEvento><nSeqEvento>%s</nSeqEvento><detEvento versao=\"1.00\">"
            "<descEvento>%s</descEvento><%s>%s</%s></detEvento></infEvento></evento>%s"
            "</procEventoNFe>"
            % (NS, chave, tipo, sequencia, descricao, campo, texto, campo,
               Retorno(chave, tipo, cstat, sequencia)))


def Retorno(chave, tipo, cstat, sequencia="1", protocolo="135240000000001"):
    """A retEvento (the authority's return of one event)."""
    motivo = "Evento registrado e vinculado a NF-e" if cstat == "135" else "Rejeicao: Duplicidade"
    return ("<retEvento versao=\"1.00\"><infEvento><cStat>%s</cStat><xMotivo>%s</xMotivo>"
            "<chNFe>%s</chNFe><tpEvento>%s</tpEvento><xEvento>Cancelamento registrado</xEvento>"
            "<nSeqEvento>%s</nSeqEvento><dhRegEvento>2024-01-16T08:00:05-03:00</dhRegEvento>"
            "<nProt>%s</nProt></infEvento></retEvento>"
            % (cstat, motivo, chave, tipo, sequencia, protocolo))


ICMS00 = ("<ICMS00><orig>0</orig><CST>00</CST><vBC>100.00</vBC><pICMS>18.00</pICMS>"
          "<vICMS>18.00</vICMS></ICMS00>")
ICMS60 = "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>"
ICMSSN102 = "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"

CHAVE1 = "35240112345678000190550010000001011000001015"
CHAVE2 = "35240112345678000190650010000002021000002020"
CHAVE3 = "35240112345678000190550010000003031000003033"


def PastaPequena():
    """{file name: text} of the small folder: a cancellation listed before
    its NFC-e, an authorised NF-e and a copy of it, a denied note, a
    correction letter and a file that is not XML."""
    n1 = Nota(CHAVE1, "101", "Loja Um Ltda", {"vBC": "100.00", "vICMS": "18.00",
                                              "vProd": "100.00", "vNF": "100.00"},
              [Item(1, ICMS00)])
    return {
        "0-cancelamento.xml": Evento(CHAVE2, "110111", "Cancelamento", "Erro de digitação"),
        "1-nota.xml": n1,
        "2-nfce.xml": Nota(CHAVE2, "202", "Loja Dois", {"vProd": "50.50", "vNF": "50.5"},
                           [Item(1, ICMS60)], modelo="65"),
        "3-denegada.xml": Nota(CHAVE3, "303", "Loja Três", {"vProd": "10.00", "vNF": "10.00"},
                               [Item(1, ICMSSN102)],
                               motivo="Uso Denegado : Irregularidade fiscal do emitente"),
        "4-carta.xml": Evento(CHAVE1, "110110", "Carta de Correcao", "Onde se lê A, leia-se B"),
        "5-copia.xml": n1,
        "6-lixo.xml": "isto não é XML",
    }


def Gravar(pasta, arquivos):
    import os
    for nome, texto in arquivos.items():
        with open(os.path.join(pasta, nome), "w", encoding="utf-8") as f:
            f.write(texto)
