/**
 * What a family of the fake program's command handlers may use: its slice of the scenario and the fake
 * program's events. The families import this and never fakeBridge.ts, which imports them.
 */
import type { CommandArgs } from '../platform/ipc';

export interface FakeProgramEvents {
  emit(event: string, payload?: unknown): void;
}

/** A command of one family, reading and writing the scenario slice S. */
export type FamilyHandler<S> = (this: FakeProgramEvents, args: CommandArgs, s: S) => unknown;
