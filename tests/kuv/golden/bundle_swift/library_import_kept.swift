import lib;
go();
