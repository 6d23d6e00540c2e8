import { Activity, type ReactNode } from 'react';

/** A screen kept mounted while hidden: its state stays, its effects (timers, polls, listeners) stop. */
export function KeptScreen({ visible, children }: { visible: boolean; children: ReactNode }) {
  return <Activity mode={visible ? 'visible' : 'hidden'}>{children}</Activity>;
}
