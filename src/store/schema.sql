-- The note store: one table that holds the notes and cancellations of the
-- last run. Each run works on a private copy of it (same columns, same index)
-- and, when it ends, puts its rows in place of the file's when the file can
-- be written. Every column is text and
-- gives back the text stored in it unchanged. The index serves the lookups of
-- a key with a situation code, so a run does not slow down as the table grows.
CREATE TABLE NotasXML (
  NUMNF TEXT,
  NomeEmpresa TEXT,
  ModeloXML TEXT,
  SerieXml TEXT,
  DataEmissao TEXT,
  UFXml TEXT,
  CSTXML TEXT,
  ChaveXml TEXT,
  BaseCalculo TEXT,
  ValorIcms TEXT,
  ValorIcmsDesonerado TEXT,
  ValorIcmsUfDest TEXT,
  ValorIcmsUFet TEXT,
  ValorFundoPO TEXT,
  ValorBCIcmsST TEXT,
  ValorTotIcmsST TEXT,
  ValorFCPST TEXT,
  ValorFCPSTRet TEXT,
  ValorProduto TEXT,
  ValorTotFrete TEXT,
  ValorTotSeguro TEXT,
  ValorTotDesc TEXT,
  ValorII TEXT,
  ValorTotIpi TEXT,
  ValorTotIpiDevol TEXT,
  ValorTotPis TEXT,
  ValorTotConfins TEXT,
  ValorTotOutros TEXT,
  ValorTotNF TEXT,
  Denegado TEXT,
  Situacao TEXT
);

CREATE INDEX IX_NotasXML_ChaveXml_Situacao ON NotasXML (ChaveXml, Situacao);
