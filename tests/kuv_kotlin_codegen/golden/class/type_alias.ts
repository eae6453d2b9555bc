@TypeAlias
class Options extends KUVJSONObject() {
  name: string;
  count?: number;
  flag: boolean;
  ok: Boolean;
  n: Int;
  d: Double;
  c: Char;
  f: Float;
  l: Long;
  cb: KUVCallback;
  format(v: number): string;
}
