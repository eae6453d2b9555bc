export const a = b;
export enum E { A }
