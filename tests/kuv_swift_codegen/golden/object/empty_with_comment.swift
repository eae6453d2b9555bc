var a = KUVJSONObject([
:]);
