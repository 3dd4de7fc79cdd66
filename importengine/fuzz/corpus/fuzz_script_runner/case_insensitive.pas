VAR MyVar: INTEGER;
Function DOUBLEIT(X: integer): Integer;
BEGIN
  result := x * 2;
END;
Begin
  myvar := 4;
  LOG(inttostr(DoubleIt(MYVAR)));
  If TRUE Then Log('ok');
END.
