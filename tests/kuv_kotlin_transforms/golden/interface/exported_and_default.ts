export interface Exported {
  e(): void;
}
export default interface Defaulted {
  d(): void;
}
export class Impl implements Exported, Defaulted {
  e(): void {}
  d(): void {}
}
